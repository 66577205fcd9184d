// The skinned font dialog: the script table, its layout with and without
// the script list, each handler on the working font, OK and Cancel, odd
// fonts, short image lists, and screenshots without a skin and with
// "skin-new".
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/classes/FormReader.h"
#include "platform/rtl/Exceptions.h"
#include "skin/lists/SkinFontDialog.h"

#include "DialogsTestSupport.h"

#include <filesystem>

using liststest::TListsTest;
using liststest::TModalDriver;

namespace {

// Opens the font dialog for real and works it from inside. Execute() blocks while the form is up,
// so each fixture test first hands a TModalDriver the steps to run meanwhile; these reach the form
// through Dlg->FDlgFrm and end with the OK button, Enter or Escape. Edits on the form go to a
// working font, that of FontExampleLabel, and the checks after Execute() tell whether they reached
// Dlg->Font(). The script table and the stored description are tested without opening the dialog.
class SkinFontDialogTest : public TListsTest {
protected:
    void SetUp() override
    {
        TListsTest::SetUp();
        SetFormPictureFolder(
            std::filesystem::path(liststest::SkinNewIni()).parent_path().parent_path().string() + "/pictures");
        Dlg = new TspSkinFontDialog(Owner);
        Dlg->Font()->SetName("DejaVu Sans");
        Dlg->Font()->SetSize(12);
        Dlg->Font()->SetColor(0x0000C0);
        Dlg->OnChange = MakeEvent(this, &SkinFontDialogTest::Changed);
    }
    void TearDown() override
    {
        // The folder is set outside the fixture object, so it has to be cleared here or it would
        // stay set for the tests that follow.
        SetFormPictureFolder("");
        TListsTest::TearDown();
    }
    void Changed(TObject*) { ++Changes; }
    // The open dialog's size box clicked into with the mouse (null without its edit).
    TspSkinFontSizeComboBox* ClickIntoSizeBox()
    {
        auto* box = Dlg->FDlgFrm->FontSizeEdit;
        if (!box->FEdit)
            return nullptr;
        // Two pixels in from the left edge at half height, turned into screen coordinates for the
        // click. The caret therefore lands near the start of the text, not behind it.
        const TPoint p = box->FEdit->ClientToScreen(TPoint(2, box->FEdit->Height() / 2));
        HeadlessClick(p.x, p.y);
        Pump();
        return box;
    }
    TspSkinFontDialog* Dlg = nullptr;
    int Changes = 0;
};

TEST(FontDialogScripts, TableBothWays)
{
    EXPECT_EQ(ScriptIndexOfCharset(0), 0);
    EXPECT_EQ(ScriptIndexOfCharset(204), 16);
    EXPECT_EQ(ScriptIndexOfCharset(77), 17);
    EXPECT_EQ(ScriptIndexOfCharset(99), 1);  // not in the table: DEFAULT_CHARSET
    // -1 is a list with nothing selected and gives charset 1, the same fallback as an unknown
    // charset. Valid indexes run from -1 to 18; the two throws below are the first values outside
    // on either side.
    EXPECT_EQ(CharsetOfScriptIndex(-1), 1);
    EXPECT_EQ(CharsetOfScriptIndex(18), 186);
    EXPECT_THROW(CharsetOfScriptIndex(19), ERangeError);
    EXPECT_THROW(CharsetOfScriptIndex(-2), ERangeError);
    EXPECT_STREQ(ScriptName(7), "OEM_CHARSET");
}

TEST_F(SkinFontDialogTest, LayoutAndEveryHandlerThenOk)
{
    // Set before opening, so the form has to pick script row 17 by itself, even though the script
    // list stays hidden in this layout.
    Dlg->Font()->SetCharset(77);
    TModalDriver driver({[&](TCustomForm* f) {
        auto* d = Dlg->FDlgFrm;
        ASSERT_EQ(f, d);
        EXPECT_EQ(f->ClientWidth(), 260);
        EXPECT_EQ(f->ClientHeight(), 270);
        EXPECT_FALSE(d->ScriptComboBox->Visible());
        EXPECT_TRUE(d->FontSizeEdit->Visible());
        EXPECT_FALSE(d->FontHeightEdit->Visible());
        EXPECT_EQ(d->OkButton->Top(), 235);
        EXPECT_EQ(d->FontExamplePanel->Top(), 165);
        EXPECT_EQ(d->FontNameBox->FontName(), "DejaVu Sans");
        EXPECT_EQ(d->FontSizeEdit->Text(), "12");
        EXPECT_EQ(d->ScriptComboBox->ItemIndex(), 17);
        EXPECT_FALSE(d->BoldButton->Down());
        EXPECT_FALSE(d->BoldButton->Glyph()->Empty());  // SP_BOLD
        TFont* w = d->FontExampleLabel->Font();
        // A name change refills the sizes and keeps the point size.
        d->FontNameBox->SetFontName("Liberation Serif");
        EXPECT_EQ(w->Name(), "Liberation Serif");
        EXPECT_EQ(d->FontSizeEdit->FontName(), "Liberation Serif");
        EXPECT_EQ(d->FontSizeEdit->Text(), "12");
        // Size to height and back.
        d->FontSizeEdit->SetText("20");
        EXPECT_EQ(w->Size(), 20);
        // The size and height boxes describe the same font, so a change in one must show in the
        // other although one of them is hidden.
        EXPECT_EQ(static_cast<int>(d->FontHeightEdit->Value()), w->Height());
        d->FontSizeEdit->SetText("abc");  // no size: unchanged
        EXPECT_EQ(w->Size(), 20);
        // A negative size is a cell of that many points; the height box follows.
        d->FontSizeEdit->SetText("-3");
        // Points become pixels as size * 96 / 72, so 3 points are 4 pixels. The sign is turned
        // round as well: a positive height measures the whole cell, a negative one the characters
        // alone.
        EXPECT_EQ(w->Height(), 4);
        EXPECT_EQ(static_cast<int>(d->FontHeightEdit->Value()), 4);
        d->FontSizeEdit->SetText("20");
        // A height of 0 is the platform's default size, taken as typed.
        d->FontHeightEdit->SetValue(0);
        EXPECT_EQ(w->Height(), 0);
        EXPECT_EQ(d->FontSizeEdit->Text(), std::to_string(w->Size()));
        d->FontHeightEdit->SetValue(-500);
        EXPECT_EQ(w->Height(), -500);
        EXPECT_EQ(d->FontSizeEdit->Text(), std::to_string(w->Size()));
        d->FontHeightEdit->SetValue(500);
        EXPECT_EQ(w->Height(), 500);
        d->ScriptComboBox->SetItemIndex(16);
        // Row 16 of the script list stands for charset 204, the reverse of the lookup in the table
        // test.
        EXPECT_EQ(w->Charset(), 204);
        d->SetColorValue(0x00FF00);
        EXPECT_EQ(w->Color(), TColor(0x00FF00));
        // The colour button's palette (no "Automatic" row): navy.
        ASSERT_EQ(d->FontColorBox->ColorMenu()->ImagesItems()->Count(), 17);
        d->FontColorBox->ColorMenu()->ItemIndex = 5;
        // The handler is called directly with a null sender, so it must take the colour from the
        // menu's ItemIndex set just before.
        d->FontColorBox->ColorMenuItemClick(nullptr);
        // A TColor holds blue in its high byte, so 0x800000 is half blue with no green or red.
        EXPECT_EQ(w->Color(), TColor(0x800000));
        d->BoldButton->SetDown(true);
        d->BoldButtonClick(nullptr);
        d->ItalicButton->SetDown(true);
        d->ItalicButtonClick(nullptr);
        EXPECT_EQ(w->Style(), (TFontStyles{fsBold, fsItalic}));  // both at once
        // Underline goes on and off again to show that the handler also removes a style; the set
        // expected below has no fsUnderline, and bold and italic must survive.
        d->UnderLineButton->SetDown(true);
        d->UnderLineButtonClick(nullptr);
        d->UnderLineButton->SetDown(false);
        d->UnderLineButtonClick(nullptr);
        d->StrikeOutButton->SetDown(true);
        d->StrikeOutButtonClick(nullptr);
        EXPECT_EQ(w->Style(), (TFontStyles{fsBold, fsItalic, fsStrikeOut}));
        ClickOn(d->OkButton);
    }});
    EXPECT_TRUE(Dlg->Execute());
    // Many edits were made on the form, yet OnChange comes once, for the accepted dialog as a
    // whole.
    EXPECT_EQ(Changes, 1);
    // The form pointer is null again after Execute(), so it may be used only by steps that run
    // while the dialog is open.
    EXPECT_EQ(Dlg->FDlgFrm, nullptr);
    EXPECT_EQ(Dlg->Font()->Name(), "Liberation Serif");
    EXPECT_EQ(Dlg->Font()->Height(), 500);
    EXPECT_EQ(Dlg->Font()->Charset(), 204);
    EXPECT_EQ(Dlg->Font()->Color(), TColor(0x800000));
    EXPECT_EQ(Dlg->Font()->Style(), (TFontStyles{fsBold, fsItalic, fsStrikeOut}));
}

TEST_F(SkinFontDialogTest, CancelLeavesTheFontAndOddFontsOpen)
{
    // A height other than 0 wins over the size; with height 0 the size is applied, even when it is
    // 0 or negative. The third row thus sets size -3, the fourth height -500.
    struct Case {
        const char* name;
        int size, height, charset;
    } cases[] = {{"No Such Font Family", 12, 0, 0}, {"DejaVu Sans", 0, 0, 1}, {"DejaVu Sans", -3, 0, 1},
                 {"DejaVu Sans", 0, -500, 77}, {"DejaVu Sans", 0, 500, 77}};
    for (const Case& c : cases) {
        Dlg->Font()->SetName(c.name);
        if (c.height)
            Dlg->Font()->SetHeight(c.height);
        else
            Dlg->Font()->SetSize(c.size);
        Dlg->Font()->SetCharset(static_cast<TFontCharset>(c.charset));
        Dlg->ShowScript = true;
        Dlg->SetShowHeightEdit(true);
        // Read back instead of computed, since SetSize turns points into a height of its own: size
        // -3, for example, is stored as height 4.
        const int height = Dlg->Font()->Height();
        TModalDriver driver({[&](TCustomForm* f) {
            auto* d = Dlg->FDlgFrm;
            // The script list makes the form 40 pixels taller than the 270 of the plain layout,
            // and the OK button moves down from 235 to 280.
            EXPECT_EQ(f->ClientHeight(), 310);
            EXPECT_EQ(d->OkButton->Top(), 280);
            EXPECT_TRUE(d->ScriptComboBox->Visible());
            EXPECT_FALSE(d->FontSizeEdit->Visible());
            EXPECT_TRUE(d->FontHeightEdit->Visible());
            EXPECT_EQ(d->ScriptComboBox->ItemIndex(), ScriptIndexOfCharset(c.charset));
            // Spoils the working font on purpose: after Escape the name in Dlg->Font() must still
            // be the one from the case.
            d->FontExampleLabel->Font()->SetName("Changed");
            HeadlessKeyPress(VK_ESCAPE);
        }});
        EXPECT_FALSE(Dlg->Execute()) << c.name;
        EXPECT_EQ(Dlg->Font()->Name(), c.name);
        EXPECT_EQ(Dlg->Font()->Height(), height);
    }
    // Neither the cancelled runs nor the direct writes to Dlg->Font() before them may fire
    // OnChange.
    EXPECT_EQ(Changes, 0);
    // The loop left the height box switched on. Asking for the size box turns it off, but giving
    // up the size box does not bring it back, so both can be off together.
    Dlg->SetShowSizeEdit(true);
    EXPECT_FALSE(Dlg->ShowHeightEdit());
    Dlg->SetShowSizeEdit(false);
    EXPECT_FALSE(Dlg->ShowHeightEdit());
}

TEST_F(SkinFontDialogTest, ShortImageListDrawsNoPictureForTheMissingStyles)
{
    std::unique_ptr<TCustomImageList> images(TCustomImageList::CreateSize(16, 16));
    // Two pictures for four style buttons: bold and italic get 0 and 1, while the other two find
    // no picture and must fall back to -1.
    for (int i = 0; i < 2; ++i) {
        TBitmap b;
        b.SetSize(16, 16);
        images->Add(&b, nullptr);
    }
    Dlg->SetButtonsImageList(images.get());
    TModalDriver driver({[&](TCustomForm*) {
        auto* d = Dlg->FDlgFrm;
        EXPECT_EQ(d->BoldButton->ImageIndex(), 0);
        EXPECT_EQ(d->ItalicButton->ImageIndex(), 1);
        EXPECT_EQ(d->UnderLineButton->ImageIndex(), -1);
        EXPECT_EQ(d->StrikeOutButton->ImageIndex(), -1);
        HeadlessKeyPress(VK_ESCAPE);
    }});
    EXPECT_FALSE(Dlg->Execute());
    // The test owns the list and frees it while the dialog still refers to it; the dialog has to
    // drop its pointer, or it would be left dangling.
    images.reset();
    EXPECT_EQ(Dlg->ButtonsImageList(), nullptr);
}

// Skinned, the size box's text field is drawn over the box's picture; a
// click on it still puts the caret there, and what is typed goes in.
TEST_F(SkinFontDialogTest, TheSkinnedSizeBoxTakesAClickAndTyping)
{
    TspSkinData* skin = LoadSkinNew();
    Dlg->SetSkinData(skin);
    Dlg->SetCtrlSkinData(skin);
    bool fieldFocused = false;
    TModalDriver driver({[&](TCustomForm*) {
        auto* box = ClickIntoSizeBox();
        ASSERT_NE(box, nullptr);
        // Noted while the dialog is open and checked after Execute(), when the form no longer
        // exists.
        fieldFocused = FindControl(GetFocus()) == box->FEdit;
        // The click put the caret near the left edge, so End comes first; the two Backspaces then
        // remove both digits of "12" and leave the field empty for "20".
        HeadlessKeyPress(VK_END);
        HeadlessKeyPress(VK_BACK);
        HeadlessKeyPress(VK_BACK);
        HeadlessTypeText("20");
        Pump();
        ClickOn(Dlg->FDlgFrm->OkButton);
    }});
    EXPECT_TRUE(Dlg->Execute());
    EXPECT_TRUE(fieldFocused);
    EXPECT_EQ(Dlg->Font()->Size(), 20);
}

// Ctrl+A in the size box selects its whole text, so typing replaces it,
// whichever of Ctrl and A goes up first; Enter there takes the typed size
// and answers the dialog with OK.
TEST_F(SkinFontDialogTest, TheSizeBoxSelectsAllWithCtrlAAndEnterApplies)
{
    TspSkinData* skin = LoadSkinNew();
    Dlg->SetSkinData(skin);
    Dlg->SetCtrlSkinData(skin);
    for (const bool ctrlUpFirst : {false, true}) {
        SCOPED_TRACE(ctrlUpFirst ? "Ctrl up first" : "A up first");
        // The first pass ends with OK and leaves 24 in the font, so the size is put back for the
        // second.
        Dlg->Font()->SetSize(12);
        std::string selected, typed;
        TModalDriver driver({[&](TCustomForm*) {
            auto* box = ClickIntoSizeBox();
            ASSERT_NE(box, nullptr);
            // Separate down and up calls are needed to control the release order; the A goes down
            // while Ctrl is held in both passes.
            HeadlessKeyDown(VK_CONTROL);
            HeadlessKeyDown('A');
            HeadlessKeyUp(ctrlUpFirst ? VK_CONTROL : 'A');
            HeadlessKeyUp(ctrlUpFirst ? 'A' : VK_CONTROL);
            Pump();
            // Must be read before typing, because the first typed character replaces the
            // selection.
            selected = box->FEdit->SelText();
            HeadlessTypeText("24");
            Pump();
            typed = box->FEdit->Text();
            HeadlessKeyPress(VK_RETURN);
            Pump();
        }});
        EXPECT_TRUE(Dlg->Execute());
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_EQ(selected, "12");
        EXPECT_EQ(typed, "24");
        EXPECT_EQ(Dlg->Font()->Size(), 24);
    }
}

TEST_F(SkinFontDialogTest, ScreenshotsPlainAndSkinned)
{
    // The plain pass has to come first, since the skin stays set on the dialog. The script list is
    // shown in the skinned pass only, so the two pictures also cover both layouts.
    for (bool skinned : {false, true}) {
        if (skinned) {
            TspSkinData* skin = LoadSkinNew();
            Dlg->SetSkinData(skin);
            Dlg->SetCtrlSkinData(skin);
        }
        Dlg->ShowScript = skinned;
        Dlg->Font()->SetStyle(TFontStyles{fsBold});
        // Two steps: the first takes the picture, the second closes the dialog, so the form is
        // still up when it is captured.
        TModalDriver driver({[&](TCustomForm* f) {
                                 Pump();
                                 Shot(f, skinned ? "font-dialog-skinned" : "font-dialog-plain");
                             },
                             [](TCustomForm*) { HeadlessKeyPress(VK_ESCAPE); }});
        EXPECT_FALSE(Dlg->Execute());
    }
}

TEST(SkinFontDialogDescriptions, WrittenBackEqual)
{
    RegisterSkinFontDialogClasses();
    TspSkinFontDialog a(nullptr);
    ReadComponentText(&a, "object D: TspSkinFontDialog\n  Title = 'Overlay font'\n  ShowHeightEdit = True\n"
                          "  ShowScript = True\nend\n");
    EXPECT_EQ(a.Title, "Overlay font");
    // Reading ShowHeightEdit = True must switch the size box off, the same exclusion as through
    // the setters.
    EXPECT_FALSE(a.ShowSizeEdit());
    const std::string written = WriteComponentText(&a);
    TspSkinFontDialog b(nullptr);
    ReadComponentText(&b, written);
    // Comparing the two texts covers whatever the writer stores, without naming each property: a
    // value lost or altered on reading would change the second text.
    EXPECT_EQ(WriteComponentText(&b), written);
}

}  // namespace
