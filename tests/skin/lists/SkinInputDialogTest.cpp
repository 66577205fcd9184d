// The skinned input box: geometry in dialog units, OK and Cancel for both
// calls, a long prompt, the typing limit and a long preset text.
#include "platform/classes/FormWriter.h"
#include "platform/rtl/SysUtils.h"
#include "skin/lists/SkinInputDialog.h"

#include "DialogsTestSupport.h"

using liststest::TListsTest;
using liststest::TModalDriver;

namespace {

// Opens the modal input box and checks its layout, its results and how its settings are read and
// written. InputQuery and InputBox do not return until the dialog closes, so a test sets up a
// TModalDriver first; its callback runs while the dialog is up, inspects the controls and ends it
// with a key, a click or Close. What the call returns is then checked after it. The dialog's
// controls are therefore read inside the callbacks, not after the call.
class SkinInputDialogTest : public TListsTest {
protected:
    void SetUp() override
    {
        TListsTest::SetUp();
        Input = new TspSkinInputDialog(Owner);
    }
    TspSkinInputDialog* Input = nullptr;
};

// Horizontal sizes are quarters of the font's average width and vertical ones eighths of its
// height: with a width of 6, 180 units are 270 pixels. The edit's 164 units leave 8 on either side
// of the 180. The two 50 unit buttons, at 38 and 92, are centred as a pair and then moved 3 pixels
// apart each way.
TEST_F(SkinInputDialogTest, GeometryFollowsTheDialogUnitsOfTheFormFont)
{
    TModalDriver driver({[&](TCustomForm* f) {
        const TSize du = DialogUnitsOf(f->Font());
        ASSERT_GT(du.cx, 0);
        auto h = [&](int L) { return MulDiv(L, du.cx, 4); };
        auto v = [&](int V) { return MulDiv(V, du.cy, 8); };
        EXPECT_EQ(f->ClientWidth(), h(180));
        EXPECT_EQ(Input->PromptLabel->Left(), h(8));
        EXPECT_EQ(Input->PromptLabel->Top(), v(8));
        EXPECT_EQ(Input->Edit->Left(), h(8));
        // From here down the tops build on the height of the control above plus fixed pixel gaps,
        // so a taller prompt moves the edit, the buttons and the bottom of the form.
        EXPECT_EQ(Input->Edit->Top(), Input->PromptLabel->Top() + Input->PromptLabel->Height() + 5);
        EXPECT_EQ(Input->Edit->Width(), h(164));
        EXPECT_EQ(Input->OkButton->Left(), h(38) - 3);
        EXPECT_EQ(Input->CancelButton->Left(), h(92) + 3);
        EXPECT_EQ(Input->OkButton->Width(), h(50));
        EXPECT_EQ(Input->OkButton->Height(), v(14));
        EXPECT_EQ(Input->OkButton->Top(), Input->Edit->Top() + Input->Edit->Height() + 15);
        EXPECT_EQ(f->ClientHeight(), Input->CancelButton->Top() + Input->CancelButton->Height() + 13);
        EXPECT_TRUE(Input->OkButton->Default());
        EXPECT_TRUE(Input->CancelButton->Cancel());
        EXPECT_EQ(f->ActiveControl(), Input->Edit);
        EXPECT_EQ(Input->Edit->SelLength(), 4);  // the preset text is selected
        EXPECT_EQ(f->Caption(), "Profile");
        HeadlessKeyPress(VK_ESCAPE);
    }});
    std::string value = "Mine";
    EXPECT_FALSE(Input->InputQuery("Profile", "Name of the profile:", value));
    EXPECT_EQ(value, "Mine");
    // The form exists only during the call and the pointer is cleared on return.
    EXPECT_EQ(Input->Form, nullptr);
}

// InputQuery reports the outcome and writes the text back, while InputBox returns the text itself,
// or the default when cancelled. Escape and closing the form both count as Cancel and drop what
// was typed. The blocks end one driver before the next is set up.
TEST_F(SkinInputDialogTest, OkAndCancelForBothCalls)
{
    {
        TModalDriver driver({[](TCustomForm*) {
            HeadlessTypeText("Phone 720p");
            HeadlessKeyPress(VK_RETURN);
        }});
        std::string value = "old";
        EXPECT_TRUE(Input->InputQuery("Profile", "Name:", value));
        EXPECT_EQ(value, "Phone 720p");  // typing replaced the selected preset
    }
    {
        TModalDriver driver({[](TCustomForm*) {
            HeadlessTypeText("typed");
            HeadlessKeyPress(VK_ESCAPE);
        }});
        EXPECT_EQ(Input->InputBox("Profile", "Name:", "default"), "default");
    }
    {
        TModalDriver driver({[&](TCustomForm*) {
            HeadlessTypeText("clicked");
            ClickOn(Input->OkButton);
        }});
        EXPECT_EQ(Input->InputBox("Profile", "Name:", "default"), "clicked");
    }
    {
        TModalDriver driver({[&](TCustomForm* f) { f->Close(); }});
        EXPECT_EQ(Input->InputBox("Profile", "Name:", "kept"), "kept");
    }
}

TEST_F(SkinInputDialogTest, ALongPromptWrapsAndPushesEditAndButtonsDown)
{
    std::string prompt;
    for (int i = 0; i < 500; ++i)
        prompt += "word ";
    prompt.resize(5000);
    // The height with a one line prompt is the base for the comparison further down.
    int shortHeight = 0;
    {
        TModalDriver driver({[&](TCustomForm* f) {
            shortHeight = f->ClientHeight();
            HeadlessKeyPress(VK_ESCAPE);
        }});
        Input->InputBox("Q", "Short", "");
    }
    TModalDriver driver({[&](TCustomForm* f) {
        const TSize du = DialogUnitsOf(f->Font());
        EXPECT_LE(Input->PromptLabel->Width(), MulDiv(164, du.cx, 4));
        // Lines break between words, so the widest may fall short of the full 164 units; 40 pixels
        // allow for that.
        EXPECT_GT(Input->PromptLabel->Width(), MulDiv(164, du.cx, 4) - 40);
        EXPECT_GT(Input->PromptLabel->Height(), 20 * du.cy);
        EXPECT_GT(Input->Edit->Top(), Input->PromptLabel->Top() + Input->PromptLabel->Height());
        // The short prompt already takes one line, so more than 20 lines of text add more than 19
        // to the form.
        EXPECT_GT(f->ClientHeight(), shortHeight + 19 * du.cy);
        HeadlessKeyPress(VK_RETURN);
    }});
    Input->InputBox("Q", prompt, "");
}

// A prompt of one word wider than the dialog (a long file name) is broken
// where the line ends rather than cut off at the label's width.
TEST_F(SkinInputDialogTest, AWordWiderThanThePromptBreaksAtTheLinesEnd)
{
    // With no space in its 304 characters, wrapping at words alone would leave one line.
    const std::string prompt = std::string(300, 'n') + ".mp4";
    TModalDriver driver({[&](TCustomForm* f) {
        const TSize du = DialogUnitsOf(f->Font());
        TspSkinStdLabel* label = Input->PromptLabel;
        EXPECT_LE(label->Width(), MulDiv(164, du.cx, 4));
        // Three lines at least: 300 characters are wider than two lines.
        EXPECT_GE(label->Height(), 3 * du.cy);
        EXPECT_GT(Input->Edit->Top(), label->Top() + label->Height());
        HeadlessKeyPress(VK_ESCAPE);
    }});
    Input->InputBox("Q", prompt, "");
    // Proves that the callback ran; otherwise its checks could be skipped and the test would still
    // pass.
    EXPECT_EQ(driver.Done(), 1u);
}

// The limit applies to typing alone: a preset of 1000 characters confirmed with Enter comes back
// unshortened.
TEST_F(SkinInputDialogTest, TypingStopsAt255CharactersButAPresetComesBackWhole)
{
    const std::string preset(1000, 'p');
    {
        TModalDriver driver({[](TCustomForm*) { HeadlessKeyPress(VK_RETURN); }});
        std::string value = preset;
        EXPECT_TRUE(Input->InputQuery("Q", "?", value));
        EXPECT_EQ(value, preset);
    }
    // 260 non-ASCII characters typed: 255 stay.
    std::string typed;
    // This letter takes two bytes in UTF-8 but one UTF-16 unit, so the count below shows that the
    // limit is in characters, not bytes.
    for (int i = 0; i < 260; ++i)
        typed += "ü";
    TModalDriver driver({[&](TCustomForm*) {
        HeadlessTypeText(typed);
        HeadlessKeyPress(VK_RETURN);
    }});
    std::string value;
    EXPECT_TRUE(Input->InputQuery("Q", "?", value));
    EXPECT_EQ(UTF8ToUTF16(value).size(), 255u);
}

TEST_F(SkinInputDialogTest, SkinNewLooksAndStringTableTexts)
{
    TspSkinData* data = LoadSkinNew();
    // The dialog and the controls on it take their skin data separately, and both are set before
    // the call that shows the form.
    Input->SetSkinData(data);
    Input->SetCtrlSkinData(data);
    TModalDriver driver({[&](TCustomForm* f) {
        EXPECT_EQ(Input->OkButton->Caption(), "OK");
        EXPECT_NE(Input->OkButton->FIndex, -1);
        Shot(f, "input-skin-new");
        HeadlessKeyPress(VK_RETURN);
    }});
    EXPECT_EQ(Input->InputBox("New profile", "Name of the new profile:", "My phone"), "My phone");
}

TEST_F(SkinInputDialogTest, ReadFromADescriptionAndWrittenBackEqual)
{
    // No owner, since both dialogs live on the stack and are destroyed at the end of the test.
    TspSkinInputDialog a(nullptr);
    ReadComponentText(&a, "object I: TspSkinInputDialog\n  EditSkinDataName = 'buttonedit'\n  AlphaBlend = True\n"
                          "  DefaultEditFont.Height = 20\nend\n");
    // Two values are checked directly, because the comparison of texts below would not notice a
    // property that was lost on the first reading.
    EXPECT_EQ(a.EditSkinDataName, "buttonedit");
    EXPECT_EQ(a.DefaultEditFont()->Height(), 20);
    const std::string written = WriteComponentText(&a);
    TspSkinInputDialog b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(WriteComponentText(&b), written);
}

}  // namespace
