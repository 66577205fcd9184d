// The labels: the standard label's fonts, embossed disabled text and one-line
// auto size; the windowed label's auto size, glow over reflection and a
// fixed-size piece switching auto size off.
#include "skin/controls/SkinLabels.h"
#include "skin/core/SkinButtonPieces.h"
#include "ValueControlsTestCommon.h"

using namespace valuetest;

namespace {

// Sizes are compared with text widths measured separately by TextWidthIn, and effects are checked
// by counting pixels of a given colour. The tests cover two controls: TspSkinStdLabel, created
// directly on the form, and the windowed TspSkinLabel, created through Make.
class LabelTest : public ValueControlsTest {
protected:
    int TextWidthIn(TFont* f, const std::string& s)
    {
        TBitmap b;
        // One pixel is enough, because the bitmap merely lends its canvas for measuring and
        // nothing is drawn.
        b.SetSize(1, 1);
        b.Canvas()->Font()->Assign(f);
        return b.Canvas()->TextWidth(s);
    }
    // Pixels of the control whose red clearly exceeds green and blue.
    int Reddish(TControl* c)
    {
        int n = 0;
        for (int x = 0; x < c->Width(); ++x)
            for (int y = 0; y < c->Height(); ++y) {
                const COLORREF p = PixelOf(c, x, y);
                // Red must lead both other channels by more than 40, so greys never count: (200,
                // 150, 150) does, (200, 170, 150) does not.
                n += GetRValue(p) > GetGValue(p) + 40 && GetRValue(p) > GetBValue(p) + 40;
            }
        return n;
    }
};

TEST_F(LabelTest, StdLabelFontsAndOneLineAutoSize)
{
    auto* l = new TspSkinStdLabel(Owner);
    l->SetParent(Form);
    EXPECT_TRUE(l->Transparent());
    // Font is made far larger than DefaultFont, so the label's height tells which of the two was
    // measured.
    l->Font()->SetHeight(40);
    l->SetAutoSize(true);
    l->SetCaption("Hello");
    const int skinFontHeight = l->Height();
    EXPECT_GT(skinFontHeight, 0);
    EXPECT_LT(skinFontHeight, 30);  // DefaultFont, not Font
    l->SetUseSkinFont(false);
    // The label is asked to refresh after the font switch, and its height then follows Font, set
    // to 40 above.
    l->ChangeSkinData();
    EXPECT_GE(l->Height(), 38);
    l->SetUseSkinFont(true);
    l->SetCaption("");
    l->ChangeSkinData();
    EXPECT_EQ(l->Height(), skinFontHeight);  // an empty label measures one blank
    // A lone ampersand is an accelerator mark with nothing after it, so it shows no character but
    // must still keep the height of one line.
    l->SetCaption("&");
    EXPECT_EQ(l->Height(), skinFontHeight);
}

TEST_F(LabelTest, DisabledStdLabelIsEmbossed)
{
    Form->SetColor(clWhite);
    auto* l = new TspSkinStdLabel(Owner);
    l->SetParent(Form);
    l->SetBounds(20, 20, 150, 30);
    // Large bold letters give strokes thick enough for the pixel counts below.
    l->DefaultFont()->SetHeight(24);
    l->DefaultFont()->SetStyle(TFontStyles{fsBold});
    l->SetCaption("HHHH");
    l->SetEnabled(false);
    Form->Repaint();
    HeadlessProcessMessages();
    const COLORREF hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    int shadows = 0, pairs = 0;
    // Both loops stop one short of the label's 150 by 30 because the body also reads the pixel one
    // to the right and one down.
    for (int x = 0; x < 149; ++x)
        for (int y = 0; y < 29; ++y)
            if (PixelOf(l, x, y) == sh) {
                ++shadows;
                // Inside a stroke the diagonal neighbour is shadow again, and at its lower right
                // edge it is the highlight copy, so either one counts as a match.
                pairs += PixelOf(l, x + 1, y + 1) == hi || PixelOf(l, x + 1, y + 1) == sh;
            }
    EXPECT_GT(shadows, 20);
    EXPECT_GT(pairs, shadows / 4);
    // The highlight copy shows below-right of the strokes.
    int highlights = 0;
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 30; ++y)
            highlights += PixelOf(l, x, y) == hi;
    EXPECT_GT(highlights, 5);
}

TEST_F(LabelTest, WindowedAutoSize)
{
    auto* l = Make<TspSkinLabel>(10, 10, 75, 21);
    EXPECT_EQ(l->SkinDataName(), "label");
    l->SetAutoSize(true);
    l->SetCaption("A much longer caption than before");
    // Without a skin the label is as wide as its text plus 4 pixels.
    EXPECT_EQ(l->Width(), TextWidthIn(l->DefaultFont(), l->Caption()) + 4);
    l->SetCaption("Hi");
    EXPECT_EQ(l->Width(), TextWidthIn(l->DefaultFont(), "Hi") + 4);  // narrows too
    auto* top = Make<TspSkinLabel>(10, 40, 75, 21);
    top->SetAlign(alTop);
    // The width is taken after aligning, when the parent already decides it. Auto size must then
    // leave it alone, however long the caption.
    const int w = top->Width();
    top->SetAutoSize(true);
    top->SetCaption("A much longer caption than before, aligned to the top");
    EXPECT_EQ(top->Width(), w);
}

// From a short caption to a long one the label widens until the whole text
// fits its text room, skinned or not, and the room ends where the frame starts.
TEST_F(LabelTest, AutoSizeWidensFromAShortToALongCaption)
{
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin-new" : "no skin");
        auto* l = Make<TspSkinLabel>(10, 10, 120, 21);
        if (skinned) {
            l->SetSkinData(LoadSkinNew());
            ASSERT_NE(l->FIndex, -1);
            // The width checks below need a piece that was found and whose ResizeMode is not 0.
            ASSERT_NE(l->ResizeMode, 0);
        }
        l->SetCaption("OK");
        l->SetAutoSize(true);
        const int shortWidth = l->Width();
        const std::string text = "A caption far longer than the label was";
        l->SetCaption(text);
        // The expected width needs the font the label really uses: DefaultFont without a skin, and
        // with one the name, height and style the label took from its piece.
        TFont font;
        font.Assign(l->DefaultFont());
        if (skinned) {
            font.SetName(l->FontName);
            font.SetHeight(l->FontHeight);
            font.SetStyle(l->FontStyle);
        }
        const int tw = TextWidthIn(&font, text);
        // Half the text width is a loose lower bound that catches a label stuck near its old size;
        // the exact widths follow.
        EXPECT_GT(l->Width(), shortWidth + tw / 2);
        if (skinned) {
            // With a skin the frame comes on top, so it is the text room and not the whole label
            // that equals the text width.
            EXPECT_EQ(l->RealClientWidth(), tw);
            // The text room's right edge keeps the skin's right frame band.
            EXPECT_EQ(l->Width() - l->RealClientRect().right, l->SkinWidth() - l->ClRect.right);
        } else {
            EXPECT_EQ(l->Width(), tw + 4);
        }
        EXPECT_EQ(l->GetAutoSizeDelta(), 0) << "nothing left to widen";
        l->SetCaption("OK");
        EXPECT_EQ(l->Width(), shortWidth) << "a short caption narrows it back";
    }
}

TEST_F(LabelTest, GlowWinsOverReflection)
{
    auto* l = Make<TspSkinLabel>(10, 10, 200, 40);
    l->DefaultFont()->SetHeight(20);
    l->SetCaption("Glow");
    l->SetShadowColor(clRed);
    l->SetShadowSize(4);
    l->SetReflectionEffect(true);
    HeadlessProcessMessages();
    // The reflection alone does not use the shadow colour, so no red may appear yet.
    EXPECT_EQ(Reddish(l), 0);
    l->SetShadowEffect(true);
    HeadlessProcessMessages();
    // With both effects on, the red glow is what shows, and switching the reflection off
    // afterwards does not take it away.
    EXPECT_GT(Reddish(l), 10);
    l->SetReflectionEffect(false);
    HeadlessProcessMessages();
    EXPECT_GT(Reddish(l), 10);
}

TEST_F(LabelTest, FixedSizePieceSwitchesAutoSizeOff)
{
    Skin = std::make_unique<TspSkinData>(nullptr);
    auto pic = std::make_unique<TBitmap>();
    pic->SetSize(80, 30);
    Skin->FActivePictures.push_back(std::move(pic));
    auto p = std::make_unique<TspDataSkinLabelControl>("label");
    p->PictureIndex = 0;
    // This piece is 60 by 20 and sets no stretch points, which makes it a fixed-size piece.
    p->SkinRect = TRect(0, 0, 60, 20);
    p->ClRect = TRect(2, 2, 58, 18);
    Skin->CtrlList.push_back(std::move(p));
    Skin->Empty = false;
    auto* l = Make<TspSkinLabel>(10, 10, 100, 30);
    // Auto size is on before the skin arrives, so the check below sees the skin switch it off.
    l->SetAutoSize(true);
    l->SetSkinData(Skin.get());
    EXPECT_FALSE(l->AutoSize());
    // The label gives up its width of 100 for the piece's 60, and a longer caption no longer moves
    // it.
    EXPECT_EQ(l->Width(), 60);
    l->SetCaption("A caption far wider than the fixed piece");
    EXPECT_EQ(l->Width(), 60);
    EXPECT_EQ(l->GetAutoSizeDelta(), 0);
}

TEST_F(LabelTest, SkinNewLabels)
{
    auto* skin = LoadSkinNew();
    auto* l = Make<TspSkinLabel>(10, 10, 120, 21);
    l->SetSkinData(skin);
    ASSERT_NE(l->FIndex, -1);
    l->SetCaption("Skinned");
    l->SetAutoSize(true);
    l->SetCaption("A skinned caption wider than the label");
    // The skin may bring its own font, so this is a lower bound taken from a shorter text in
    // DefaultFont and not an exact width.
    EXPECT_GE(l->RealClientWidth(), TextWidthIn(l->DefaultFont(), "A skinned caption") );
    auto* s = new TspSkinStdLabel(Owner);
    s->SetParent(Form);
    s->SetSkinData(skin);
    EXPECT_NE(s->FIndex, -1);
    s->SetCaption("Standard");
    // Handling the messages lets both skinned labels paint; no pixels are compared here.
    HeadlessProcessMessages();
}

}  // namespace
