// Font name and size boxes on the platform's font enumeration: the system's
// DejaVu and Liberation families beside a bitmap family with two strikes that
// the test writes as BDF text into its own font folder.
#include "ListsTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/user/Messages.h"
#include "platform/gui/Bitmap.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/lists/SkinFontCombos.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace liststest;

namespace {

const char* const kBitmapFamily = "TarnelloBits";

// One strike of a bitmap font holding the letter A.
void WriteBdf(const std::string& path, int pixels)
{
    std::ofstream f(path);
    f << "STARTFONT 2.1\n"
      << "FONT -misc-tarnellobits-medium-r-normal--" << pixels << "-" << pixels * 10 << "-75-75-c-60-iso10646-1\n"
      << "SIZE " << pixels << " 75 75\n"
      << "FONTBOUNDINGBOX 6 " << pixels << " 0 -2\n"
      << "STARTPROPERTIES 7\nFAMILY_NAME \"" << kBitmapFamily << "\"\nPIXEL_SIZE " << pixels << "\nFONT_ASCENT "
      << pixels - 2 << "\nFONT_DESCENT 2\nSPACING \"C\"\n"
      << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
      << "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 6 " << pixels << " 0 -2\nBITMAP\n";
    for (int i = 0; i < pixels; ++i)
        f << (i % 2 ? "48\n" : "78\n");
    f << "ENDCHAR\nENDFONT\n";
}

const char* const kSymbolFamily = "Tsym";

// A symbol font (no letter A) whose glyphs for the letters of its own name
// are solid blocks: drawn in its own font, its name is unreadable.
void WriteSymbolBdf(const std::string& path)
{
    std::ofstream f(path);
    f << "STARTFONT 2.1\nFONT -misc-tsym-medium-r-normal--12-120-75-75-c-80-iso10646-1\nSIZE 12 75 75\n"
      << "FONTBOUNDINGBOX 8 12 0 -2\nSTARTPROPERTIES 7\nFAMILY_NAME \"" << kSymbolFamily
      << "\"\nPIXEL_SIZE 12\nFONT_ASCENT 10\nFONT_DESCENT 2\nSPACING \"C\"\n"
      << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 4\n";
    for (const char ch : {'T', 's', 'y', 'm'}) {
        f << "STARTCHAR c" << int(ch) << "\nENCODING " << int(ch) << "\nSWIDTH 666 0\nDWIDTH 8 0\nBBX 8 12 0 -2\nBITMAP\n";
        for (int i = 0; i < 12; ++i)
            f << "FF\n";
        f << "ENDCHAR\n";
    }
    f << "ENDFONT\n";
}

void AddTestFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A folder of this process's own: test programs run side by side, and a
    // font file rewritten while another process has it mapped ends that one.
    static tarnello::test::TempDir fonts;
    const std::string& dir = fonts.path();
    WriteBdf(dir + "/tbits10.bdf", 10);
    WriteBdf(dir + "/tbits13.bdf", 13);
    WriteSymbolBdf(dir + "/tsym.bdf");
    ASSERT_TRUE(AddFontFolder(dir));
}

struct TFamily {
    BYTE CharSet = 0;
    BYTE Pitch = 0;
    DWORD Type = 0;
};

int Collect(const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM data)
{
    (*reinterpret_cast<std::map<std::string, TFamily>*>(data))[lf->lfFaceName] = {lf->lfCharSet, lf->lfPitchAndFamily,
                                                                                  type};
    return 1;
}

class SkinFontCombosTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        AddTestFonts();
    }
};

TEST_F(SkinFontCombosTest, EnumerationKindsOfFamilies)
{
    std::map<std::string, TFamily> all;
    EnumFontFamiliesW(nullptr, nullptr, Collect, reinterpret_cast<LPARAM>(&all));
    ASSERT_TRUE(all.count("DejaVu Sans"));
    EXPECT_EQ(all["DejaVu Sans"].Type, TRUETYPE_FONTTYPE);
    EXPECT_EQ(all["DejaVu Sans"].CharSet, ANSI_CHARSET);
    EXPECT_FALSE(all["DejaVu Sans"].Pitch & FIXED_PITCH);
    ASSERT_TRUE(all.count("DejaVu Sans Mono"));
    EXPECT_TRUE(all["DejaVu Sans Mono"].Pitch & FIXED_PITCH);
    ASSERT_TRUE(all.count(kBitmapFamily));
    EXPECT_EQ(all[kBitmapFamily].Type, RASTER_FONTTYPE);
    EXPECT_EQ(all[kBitmapFamily].CharSet, DEFAULT_CHARSET);  // only "A": not Latin-1, not symbols
    for (const auto& [name, f] : all)
        EXPECT_LT(name.size(), static_cast<std::size_t>(LF_FACESIZE)) << name;
}

TEST_F(SkinFontCombosTest, NameBoxOptionsAndSelection)
{
    auto* f = Make<TspSkinFontComboBox>(10, 10, 180, 20);
    HeadlessProcessMessages();
    ASSERT_GT(f->Items()->Count(), 3);
    EXPECT_NE(f->Items()->IndexOf(kBitmapFamily), -1);
    for (int i = 1; i < f->Items()->Count(); ++i)
        EXPECT_LE(f->Items()->Get(i - 1), f->Items()->Get(i));
    f->SetFontName("dejavu sans");
    EXPECT_EQ(f->FontName(), "DejaVu Sans");
    f->SetOptions(TspFontListOptions{foTrueTypeOnly, foNoSymbolFonts});
    EXPECT_EQ(f->Items()->IndexOf(kBitmapFamily), -1);
    EXPECT_EQ(f->FontName(), "DejaVu Sans");  // still listed, still chosen
    f->SetTrueTypeOnly(false);
    EXPECT_NE(f->Items()->IndexOf(kBitmapFamily), -1);
    EXPECT_EQ(f->FontName(), "DejaVu Sans");
    f->SetOptions(TspFontListOptions{foFixedPitchOnly});
    EXPECT_NE(f->Items()->IndexOf("DejaVu Sans Mono"), -1);
    EXPECT_EQ(f->Items()->IndexOf("DejaVu Sans"), -1);
}

TEST_F(SkinFontCombosTest, UnknownNamesInBothStyles)
{
    auto* f = Make<TspSkinFontComboBox>(10, 10, 180, 20);
    HeadlessProcessMessages();
    f->SetFontName("Liberation Serif");
    f->SetFontName("No Such Family");
    EXPECT_EQ(f->ItemIndex(), -1);
    EXPECT_EQ(f->Text(), "Liberation Serif");
    f->SetStyle(spcbEditStyle);
    f->SetFontName("No Such Family");
    EXPECT_EQ(f->Text(), "No Such Family");
}

TEST_F(SkinFontCombosTest, FontChangeKeepsTheFamily)
{
    auto* f = Make<TspSkinFontComboBox>(10, 10, 180, 20);
    HeadlessProcessMessages();
    f->SetFontName("Liberation Mono");
    TCounter changes;
    f->OnChange = changes.Event();
    SendMessage(f->Handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(f->FontName(), "Liberation Mono");
    EXPECT_EQ(changes.N, 0);
    // The form passes the notice on to its controls.
    f->Items()->Clear();
    SendMessage(Form->Handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_GT(f->Items()->Count(), 3);
    EXPECT_EQ(f->FontName(), "Liberation Mono");
    EXPECT_EQ(changes.N, 0);
}

// The drop-down list's item drawing, as the combo box hands it to its list.
class TFontItemsProbe : public TspSkinFontComboBox {
public:
    using TspSkinFontComboBox::TspSkinFontComboBox;
    using TspSkinFontComboBox::DrawListFontItem;
};

TEST_F(SkinFontCombosTest, SymbolFontNamesAreDrawnInTheListsFont)
{
    auto* f = Make<TFontItemsProbe>(10, 10, 180, 20);
    HeadlessProcessMessages();
    const int symbol = f->Items()->IndexOf(kSymbolFamily);
    ASSERT_NE(symbol, -1);
    const auto value = reinterpret_cast<std::uintptr_t>(f->Items()->Objects(symbol));
    EXPECT_EQ(value & 0x100, 0u) << "listed as a symbol font";
    // Each item drawn by the list's routine and the same name drawn in the list's font.
    auto draw = [&](int Index, bool Routine) {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(160, 20);
        TCanvas* c = b->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, 160, 20));
        c->Font()->SetName("DejaVu Sans");
        c->Font()->SetHeight(-12);
        c->Font()->SetColor(clBlack);
        const TRect r(0, 0, 160, 20);
        if (Routine) {
            f->DrawListFontItem(f, c, Index, 160, 20, r, TOwnerDrawState{});
        } else {
            TRect t = r;
            t.left += 15;
            c->Brush()->SetStyle(bsClear);
            DrawTextVCentered(c, f->Items()->Get(Index), t);
        }
        return b;
    };
    auto same = [](TBitmap* a, TBitmap* b) {
        for (int y = 0; y < 20; ++y)
            if (std::memcmp(a->ScanLine(y), b->ScanLine(y), 160 * 4) != 0)
                return false;
        return true;
    };
    const int mono = f->Items()->IndexOf("Liberation Mono");
    ASSERT_NE(mono, -1);
    struct Case {
        int Index;
        bool InListFont;
    };
    std::vector<Case> cases = {{symbol, true}, {mono, false}};
    // A dingbats font whose charset claims the letters (its glyphs sit at
    // their codes), and a text font of the same kind of file.
    for (const auto& [name, inListFont] : {std::pair{"D050000L", true}, std::pair{"Nimbus Sans", false}})
        if (const int i = f->Items()->IndexOf(name); i != -1)
            cases.push_back({i, inListFont});
    for (const auto& c : cases) {
        auto routine = draw(c.Index, true);
        auto plain = draw(c.Index, false);
        // The TrueType mark sits left of the name: only the name's part is compared.
        for (int y = 0; y < 20; ++y)
            std::memset(routine->ScanLine(y), 0xFF, 15 * 4), std::memset(plain->ScanLine(y), 0xFF, 15 * 4);
        EXPECT_EQ(same(routine.get(), plain.get()), c.InListFont) << f->Items()->Get(c.Index);
    }
}

// The list's font gives its height as a cell (a positive Height, as the
// skin's fonts do): every name is drawn with letters as tall as the list's
// own, also in a family whose cell is four times its letters' height (the
// maths font, once drawn about 4 pixels tall; tools/install-deps.sh installs
// it with fonts-dejavu-extra, and the test needs it).
TEST_F(SkinFontCombosTest, EveryNameIsDrawnAsTallAsTheListsLetters)
{
    auto* f = Make<TFontItemsProbe>(10, 10, 180, 20);
    HeadlessProcessMessages();
    // Rows holding ink of the name (right of the TrueType mark).
    auto inkRows = [&](const std::string& Name) {
        const int index = f->Items()->IndexOf(Name);
        EXPECT_NE(index, -1) << Name;
        if (index == -1)
            return 0;
        auto b = std::make_unique<TBitmap>();
        b->SetSize(200, 24);
        TCanvas* c = b->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, 200, 24));
        c->Font()->SetName("Arial");
        c->Font()->SetHeight(16);
        c->Font()->SetColor(clBlack);
        f->DrawListFontItem(f, c, index, 200, 24, TRect(0, 0, 200, 24), TOwnerDrawState{});
        int top = -1, bottom = -1;
        for (int y = 0; y < 24; ++y) {
            const auto* row = static_cast<const std::uint32_t*>(b->ScanLine(y));
            for (int x = 16; x < 200; ++x)
                if ((row[x] & 0xFF) < 0x80) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        }
        return top < 0 ? 0 : bottom - top + 1;
    };
    // The DejaVu families share their letters' proportions: at one letter
    // height their names stand equally tall.
    const int sans = inkRows("DejaVu Sans");
    ASSERT_GE(sans, 10);
    for (const char* name : {"DejaVu Math TeX Gyre", "DejaVu Serif"}) {
        ASSERT_NE(f->Items()->IndexOf(name), -1) << name << " is not installed: run tools/install-deps.sh";
        const int rows = inkRows(name);
        EXPECT_GE(rows, sans - 3) << name;
        EXPECT_LE(rows, sans + 4) << name;
    }
}

TEST_F(SkinFontCombosTest, SizesOfScalableAndBitmapFamilies)
{
    auto* s = Make<TspSkinFontSizeComboBox>(10, 40, 60, 20);
    s->SetFontName("DejaVu Sans");
    ASSERT_EQ(s->Items()->Count(), 16);
    EXPECT_EQ(s->Items()->Get(0), "8");
    EXPECT_EQ(s->Items()->Get(15), "72");
    s->SetFontName(kBitmapFamily);
    // 10 and 13 pixels at 96 per inch: 7.5 and 9.75 points.
    EXPECT_EQ(s->PixelsPerInch, 96);
    ASSERT_EQ(s->Items()->Count(), 2);
    EXPECT_EQ(s->Items()->Get(0), "8");
    EXPECT_EQ(s->Items()->Get(1), "10");
    s->SetFontName("");
    EXPECT_EQ(s->Items()->Count(), 0);
}

TEST_F(SkinFontCombosTest, SizeValueOfTypedText)
{
    auto* s = Make<TspSkinFontSizeComboBox>(10, 40, 60, 20);
    s->SetStyle(spcbEditStyle);
    const struct {
        const char* Text;
        int Value;
    } cases[] = {{"12", 12},  {"-3", -3}, {"1-2", 0},         {"--3", 0}, {"-", 0},
                 {"12pt", 0}, {"", 0},    {"99999999999", 0}, {"007", 7}};
    for (const auto& c : cases) {
        s->SetText(c.Text);
        EXPECT_EQ(s->SizeValue(), c.Value) << c.Text;
    }
    s->SetStyle(spcbFixedStyle);
    s->SetFontName("DejaVu Sans");
    s->SetItemIndex(4);
    EXPECT_EQ(s->SizeValue(), 12);
    s->SetItemIndex(-1);
    EXPECT_EQ(s->SizeValue(), 0);
}

TEST(SkinFontCombosDescriptions, WrittenBackEqual)
{
    RegisterSkinFontCombosClasses();
    const char* text = "object F: TspSkinFontComboBox\n  Options = [foTrueTypeOnly, foNoSymbolFonts]\n"
                       "  Device = fdBoth\n  UseFonts = True\nend\n";
    TspSkinFontComboBox a(nullptr);
    ReadComponentText(&a, text);
    EXPECT_TRUE(a.TrueTypeOnly());
    EXPECT_EQ(a.Device(), fdBoth);
    const std::string written = WriteComponentText(&a);
    TspSkinFontComboBox b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(WriteComponentText(&b), written);
    TspSkinFontSizeComboBox c(nullptr);
    ReadComponentText(&c, "object S: TspSkinFontSizeComboBox\n  Style = spcbEditStyle\nend\n");
    EXPECT_EQ(c.Style(), spcbEditStyle);
}

}  // namespace
