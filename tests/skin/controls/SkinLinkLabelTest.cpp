// The link label: what a click hands to the opener, the glow offset, the
// underline switch, the hover colour and the size fitted to the text.
#include "platform/user/Cursors.h"
#include "platform/gui/Forms.h"
#include "platform/classes/FormReader.h"
#include "platform/shell/ShellOpen.h"
#include "skin/controls/SkinLinkLabel.h"
#include "ValueControlsTestCommon.h"

#include <vector>

using namespace valuetest;

namespace {

// SetUp swaps the system's opener for one that records the address in Opened, so clicking a link
// in a test starts no program. Link builds a label on a white form, and the appearance tests find
// its text by looking for pixels that are not white.
class LinkLabelTest : public ValueControlsTest {
protected:
    void SetUp() override
    {
        ValueControlsTest::SetUp();
        Form->SetColor(clWhite);
        // The handler holds a pointer to this fixture, so it must be removed again in TearDown
        // before the fixture is gone.
        SetShellOpenHandler([this](const std::string& t) {
            Opened.push_back(t);
            return true;
        });
    }
    void TearDown() override
    {
        SetShellOpenHandler(nullptr);
        ValueControlsTest::TearDown();
    }
    TspSkinLinkLabel* Link(const std::string& caption)
    {
        auto* l = new TspSkinLinkLabel(Owner);
        l->SetParent(Form);
        // The fixed 200 by 40 leaves room around a short text, so the text can shift down without
        // being cut off.
        l->SetBounds(20, 20, 200, 40);
        l->SetCaption(caption);
        l->OnClick = Clicks.Event();
        HeadlessProcessMessages();
        return l;
    }
    // Rows of the label holding a pixel that is not the white background.
    std::pair<int, int> InkRows(TControl* c, int* inkPixels = nullptr)
    {
        // A top of -1 means that no ink has been found yet, and both rows stay -1 for a blank
        // label.
        int top = -1, bottom = -1, n = 0;
        for (int y = 0; y < c->Height(); ++y)
            for (int x = 0; x < c->Width(); ++x)
                if (PixelOf(c, x, y) != RGB(255, 255, 255)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    ++n;
                }
        if (inkPixels)
            *inkPixels = n;
        return {top, bottom};
    }
    std::vector<std::string> Opened;
    TCounter Clicks;
};

TEST_F(LinkLabelTest, ClickOpensOnlyWebAndMailAddresses)
{
    auto* l = Link("Home page");
    EXPECT_TRUE(l->Transparent());
    EXPECT_EQ(l->Cursor(), crHandPoint);
    // The pointer over the link is the hand.
    MoveTo(l, 2, l->Height() / 2);
    HeadlessProcessMessages();
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
    // The scheme decides, in upper or lower case: web and mail addresses are passed on, while
    // other schemes, bare paths and an empty string are not. The first row is full of quotes,
    // spaces and shell characters and must arrive as one unchanged string.
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/a b?q=\"x\";rm -rf ~ `id` $(id)", true},
        {"http://example.org/", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:someone@example.org?subject=Hi there", true},
        {"file:///etc/passwd", false},
        {"relative/page.html", false},
        {"", false},
        {"/tmp", false},  // an existing folder is no link
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
    };
    // The click counter is never reset, so the expected number grows with each case, whether or
    // not the address was opened.
    int clicks = 0;
    for (const Case& c : cases) {
        Opened.clear();
        l->SetURL(c.url);
        l->Click();
        ++clicks;
        EXPECT_EQ(Clicks.N, clicks) << c.url;  // OnClick fires in every case
        if (c.opened)
            EXPECT_EQ(Opened, std::vector<std::string>{c.url}) << c.url;
        else
            EXPECT_TRUE(Opened.empty()) << c.url;
    }
    // A real click goes the same way.
    Opened.clear();
    l->SetURL("https://example.org/support");
    // Press and release go through the mouse handling, whereas the loop above called Click
    // directly.
    Press(l, 5, 5);
    Release();
    EXPECT_EQ(Opened, std::vector<std::string>{"https://example.org/support"});
}

TEST_F(LinkLabelTest, GlowDrawsTheTextGlowSizeLower)
{
    auto* l = Link("Glow");
    Form->Repaint();
    HeadlessProcessMessages();
    const auto plain = InkRows(l);
    // Without any ink the rows would be -1 and the comparison below would mean nothing.
    ASSERT_GE(plain.first, 0);
    l->SetGlowEffect(true);
    Form->Repaint();
    HeadlessProcessMessages();
    const auto glow = InkRows(l);
    // The first and last ink rows both move down by 7, so the text keeps its height and is
    // shifted, not stretched.
    EXPECT_EQ(glow.first, plain.first + 7);
    EXPECT_EQ(glow.second, plain.second + 7);
}

TEST_F(LinkLabelTest, UnderlineSwitchOverridesTheFont)
{
    auto* l = Link("Underlined");
    // The default font is underlined to begin with, so the switch below has something to override.
    EXPECT_TRUE(l->DefaultFont()->Style().Contains(fsUnderline));
    Form->Repaint();
    HeadlessProcessMessages();
    int with = 0, without = 0;
    const auto a = InkRows(l, &with);
    l->SetUseUnderLine(false);
    Form->Repaint();
    HeadlessProcessMessages();
    const auto b = InkRows(l, &without);
    // Same caption and same font, so the missing ink is the underline.
    EXPECT_GT(with, without);
    EXPECT_GE(a.second, b.second);
}

TEST_F(LinkLabelTest, HoverColourWithoutASkin)
{
    auto* l = Link("Hover");
    int blue = 0;
    MoveTo(l, 5, 5);
    Form->Repaint();
    HeadlessProcessMessages();
    EXPECT_TRUE(l->FMouseIn);
    // The top left 60 by 30 pixels are enough for this text. Only pure blue counts, so blended
    // pixels at the letter edges are left out and the limit is low.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            blue += PixelOf(l, x, y) == RGB(0, 0, 255);
    EXPECT_GT(blue, 5);
    // Moving onto the bare form must tell the label that the pointer has left.
    MoveTo(Form, 390, 290);
    EXPECT_FALSE(l->FMouseIn);
}

TEST_F(LinkLabelTest, AutoSizeFitsTheText)
{
    auto* l = Link("A home page link");
    l->SetAutoSize(true);
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas()->Font()->Assign(l->DefaultFont());
    // The link is exactly as wide as its text, with no extra margin.
    EXPECT_EQ(l->Width(), b.Canvas()->TextWidth("A home page link"));
    const int h = l->Height();
    EXPECT_GT(h, 0);
    l->SetCaption("");
    EXPECT_EQ(l->Height(), h);  // one line even when empty
    l->SetGlowEffect(true);
    l->SetCaption("A home page link");
    // The glow needs 7 more pixels of height, the same distance by which it moves the text down.
    EXPECT_EQ(l->Height(), h + 7);
}

}  // namespace

namespace {

TEST_F(LinkLabelTest, ReadFromADescriptionFitsItsText)
{
    // The reader creates controls by class name, so the classes have to be registered before the
    // text is read.
    RegisterSkinControlsClasses();
    auto* host = new TForm(Owner);
    // The description gives a position but neither a size nor an auto size setting, yet the label
    // ends up as wide as its caption.
    ReadComponentText(host, "object F: TForm\n  object TspSkinLinkLabel\n    Left = 10\n    Top = 10\n"
                            "    Caption = 'Visit the project page'\n    URL = 'https://example.org/'\n  end\nend\n");
    ASSERT_EQ(host->ControlCount(), 1);
    // The cast gives null if the reader made a control of another class, and the assertion then
    // stops the test before the pointer is used.
    auto* l = dynamic_cast<TspSkinLinkLabel*>(host->Controls(0));
    ASSERT_NE(l, nullptr);
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas()->Font()->Assign(l->DefaultFont());
    EXPECT_EQ(l->Width(), b.Canvas()->TextWidth("Visit the project page"));
    EXPECT_EQ(l->URL(), "https://example.org/");
}

}  // namespace
