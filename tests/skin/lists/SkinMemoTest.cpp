// The skinned memo: its external bars ranged from the native scroll
// information, scrolling by them, read-only refusal, the built-in and
// blended looks, and stored descriptions.
#include "ListsTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gdi/Text.h"
#include "platform/user/Desktop.h"
#include "platform/user/Messages.h"
#include "platform/user/controls/CommCtrl.h"
#include "skin/controls/SkinPanels.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinImage.h"
#include "skin/lists/SkinMemo.h"
#include "skin/lists/SkinStringGrid.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

using namespace liststest;

namespace {

class SkinMemoTest : public ListsTest {
protected:
    // A memo with its vertical bar, sized for Visible lines of text.
    TspSkinMemo* Memo(int lines, int visible)
    {
        auto* m = Make<TspSkinMemo>(10, 10, 200, 100);
        TEXTMETRIC tm{};
        GetFontTextMetrics(m->Font()->Handle(), tm);
        m->SetHeight(visible * tm.tmHeight + 4);
        Bar = Make<TspSkinScrollBar>(215, 10, 19, 100);
        Bar->SetKind(sbVertical);
        m->SetVScrollBar(Bar);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += (i ? "\r\nline " : "line ") + std::to_string(i);
        m->SetText(text);
        HeadlessProcessMessages();
        return m;
    }
    static int FirstLine(TspSkinMemo* m) { return static_cast<int>(SendMessage(m->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)); }
    TspSkinScrollBar* Bar = nullptr;
};

TEST_F(SkinMemoTest, TheBarFollowsTheLinesAndScrollsThem)
{
    auto* m = Memo(30, 10);
    EXPECT_EQ(Bar->Max(), 29);
    EXPECT_EQ(Bar->PageSize(), 10);
    EXPECT_TRUE(Bar->Enabled());
    Bar->SetPosition(12);  // as a drag of the thumb does
    EXPECT_EQ(FirstLine(m), 12);
    // Typing or scrolling natively moves the bar.
    SendMessage(m->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Bar->Position(), 13);
    SendMessage(m->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Bar->Position(), 12);
    // Lines that all fit disable the bar.
    m->SetText("one\r\ntwo");
    EXPECT_FALSE(Bar->Enabled());
    EXPECT_EQ(Bar->Max(), 0);
    // The native bars never take room.
    RECT wr, cr;
    GetWindowRect(m->Handle(), &wr);
    GetClientRect(m->Handle(), &cr);
    EXPECT_EQ(cr.right, wr.right - wr.left);
    EXPECT_EQ(cr.bottom, wr.bottom - wr.top);
}

TEST_F(SkinMemoTest, ALongMemoScrollsThroughItsBar)
{
    auto* m = Memo(100000, 10);
    EXPECT_EQ(Bar->Max(), 99999);
    Bar->SetPosition(99990);
    EXPECT_EQ(FirstLine(m), 99990);  // beyond the 16 bits of a thumb message
    Bar->SetPosition(70000);
    EXPECT_EQ(FirstLine(m), 70000);
}

TEST_F(SkinMemoTest, ReadOnlyRefusesChangesButCopies)
{
    auto* m = Memo(3, 10);
    const std::string text = m->Text();
    m->SetReadOnly(true);
    m->SetFocus();
    ClipboardSetText("clip");
    struct Step {
        const char* what;
        void (*act)(TspSkinMemo*);
    } steps[] = {
        {"typing", [](TspSkinMemo*) { Type("z"); }},
        {"Enter", [](TspSkinMemo*) { Key(VK_RETURN); }},
        {"Backspace", [](TspSkinMemo*) { Key(VK_BACK); }},
        {"Delete", [](TspSkinMemo*) { Key(VK_DELETE); }},
        {"Ctrl+X", [](TspSkinMemo*) { Chord(VK_CONTROL, 'X'); }},
        {"Ctrl+V", [](TspSkinMemo*) { Chord(VK_CONTROL, 'V'); }},
        {"Shift+Insert", [](TspSkinMemo*) { Chord(VK_SHIFT, VK_INSERT); }},
        {"WM_CLEAR", [](TspSkinMemo* e) { SendMessage(e->Handle(), WM_CLEAR, 0, 0); }},
        {"EM_UNDO", [](TspSkinMemo* e) { SendMessage(e->Handle(), EM_UNDO, 0, 0); }},
    };
    for (const Step& s : steps) {
        m->SelectAll();
        s.act(m);
        EXPECT_EQ(m->Text(), text) << s.what;
    }
    m->SetSelStart(0);
    m->SetSelLength(4);
    ClipboardSetText("");
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(ClipboardGetText(), "line");
    // The context menu: Cut, Paste and Delete disabled; Select All while
    // not everything is selected.
    SendMessage(m->Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    ASSERT_TRUE(m->FSysPopupMenu);
    TMenuItem* items = m->FSysPopupMenu->Items();
    EXPECT_FALSE(items->Items(2)->Enabled());
    EXPECT_TRUE(items->Items(3)->Enabled());
    EXPECT_FALSE(items->Items(4)->Enabled());
    EXPECT_FALSE(items->Items(5)->Enabled());
    EXPECT_TRUE(items->Items(7)->Enabled());
    SendMessage(m->Handle(), WM_SKINMENUCOMMAND, 0, 0);
    EXPECT_EQ(m->FSysPopupMenu, nullptr);
}

TEST_F(SkinMemoTest, BuiltInRingsAndTransparency)
{
    // A striped parent: the memo blends over it.
    auto* panel = Make<TspSkinPanel>(0, 0, 300, 200);
    auto* m = Make<TspSkinMemo>(20, 20, 120, 80, panel);
    HeadlessProcessMessages();
    Repaint();
    EXPECT_EQ(WindowPixel(m, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(WindowPixel(m, 1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(WindowPixel(m, 60, 70), ColorToRGB(clWindow));
    const COLORREF under = ColorToRGB(clBtnFace);  // the panel's built-in look
    m->SetTransparent(true);
    m->SetAlphaBlendValue(255);
    Repaint();
    EXPECT_EQ(WindowPixel(m, 60, 70), under);
    m->SetAlphaBlendValue(254);
    Repaint();
    const COLORREF nearly = WindowPixel(m, 60, 70);
    EXPECT_NE(nearly, under);
    EXPECT_NEAR(static_cast<int>(nearly & 0xFF), 0xFF, 2);  // almost the window colour
}

TEST_F(SkinMemoTest, SkinNewMemoPaintsItsPiece)
{
    auto* skin = LoadSkinNew();
    auto* m = Memo(30, 10);
    m->SetSkinData(skin);
    Repaint();
    EXPECT_NE(m->FIndex, -1);
    ASSERT_TRUE(m->Picture);
    // The top-left corner comes from the piece's picture.
    const TRect r = m->Piece.SkinRect;
    EXPECT_EQ(WindowPixel(m, 0, 0), static_cast<COLORREF>(ColorToRGB(m->Picture->Canvas()->Pixels(r.left, r.top))));
    EXPECT_EQ(Bar->Max(), 29);
}

// A stretched client part fills the background as its stretch type says:
// stretched to the height and laid side by side (horizontal), to the width
// and laid one under another (vertical), or over the whole client.
TEST_F(SkinMemoTest, SkinnedBackgroundFollowsTheStretchType)
{
    auto* skin = LoadSkinNew();
    const int index = skin->GetControlIndex("memo");
    ASSERT_NE(index, -1);
    auto* piece = dynamic_cast<TspDataSkinMemoControl*>(skin->CtrlList[static_cast<std::size_t>(index)].get());
    ASSERT_TRUE(piece);
    TBitmap* picture = skin->FActivePictures[static_cast<std::size_t>(piece->PictureIndex)].get();
    // A client part in four coloured quarters, so that every way of filling
    // shows differently.
    const TRect cl(piece->SkinRect.left + piece->ClRect.left, piece->SkinRect.top + piece->ClRect.top,
                   piece->SkinRect.left + piece->ClRect.right, piece->SkinRect.top + piece->ClRect.bottom);
    ASSERT_GT(cl.right - cl.left, 3);
    ASSERT_GT(cl.bottom - cl.top, 3);
    const int mx = (cl.left + cl.right) / 2, my = (cl.top + cl.bottom) / 2;
    const TColor quarters[4] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF};
    const TRect parts[4] = {TRect(cl.left, cl.top, mx, my), TRect(mx, cl.top, cl.right, my),
                            TRect(cl.left, my, mx, cl.bottom), TRect(mx, my, cl.right, cl.bottom)};
    for (int i = 0; i < 4; ++i) {
        picture->Canvas()->Brush()->SetColor(quarters[i]);
        picture->Canvas()->FillRect(parts[i]);
    }
    piece->StretchEffect = true;
    auto* m = Make<TspSkinMemo>(10, 10, 300, 200);
    m->SetSkinData(skin);
    HeadlessProcessMessages();
    const int w = m->ClientWidth(), h = m->ClientHeight();
    for (TspStretchType type : {spstHorz, spstVert, spstFull}) {
        piece->StretchType = type;
        m->Invalidate();
        Repaint();
        TBitmap expected;
        CreateSkinClientImage(piece->ClRect, TRect(0, 0, w, h), &expected, picture, piece->SkinRect, w, h, true,
                              type);
        // Points inside the frame, where the background shows (no text).
        const TRect inner = m->FTextArea;
        for (int x = inner.left + 1; x < inner.right - 1; x += 7)
            for (int y = inner.top + 1; y < inner.bottom - 1; y += 7)
                ASSERT_EQ(WindowPixel(m, x, y), static_cast<COLORREF>(ColorToRGB(expected.Canvas()->Pixels(x, y))))
                    << "type " << static_cast<int>(type) << " at " << x << "," << y;
    }
}

// A memo that lets go of its bar (given another one or none) takes back its
// change handler, while still its own, and freed it leaves none on its bar:
// a bar that outlives the memo then moves and reaches nothing freed.
TEST_F(SkinMemoTest, ABarLetGoOfKeepsNoHandlerOfTheMemo)
{
    const struct {
        const char* Name;
        bool ToAnother, LetGo, CreatorsOwnSince;
    } cases[] = {
        {"given no bar", false, true, false},
        {"given another bar", true, true, false},
        {"freed with its bar", false, false, false},
        {"given no bar after the creator set a handler of its own", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* m = Memo(30, 10);
        ASSERT_TRUE(static_cast<bool>(Bar->OnChange));
        int moved = 0;
        struct TCount {
            int* N;
            void Hit(TObject*) { ++*N; }
        } count{&moved};
        if (c.CreatorsOwnSince)
            Bar->OnChange = MakeEvent(&count, &TCount::Hit);
        TspSkinScrollBar* other = c.ToAnother ? Make<TspSkinScrollBar>(240, 10, 19, 100) : nullptr;
        if (c.LetGo) {
            m->SetVScrollBar(other);
            EXPECT_EQ(static_cast<bool>(Bar->OnChange), c.CreatorsOwnSince);
            if (other) {
                EXPECT_TRUE(static_cast<bool>(other->OnChange));
            }
        }
        m->Free();
        if (other) {
            EXPECT_FALSE(static_cast<bool>(other->OnChange));
        }
        Bar->SetPosition(Bar->Position() == 3 ? 4 : 3);
        EXPECT_EQ(moved, c.CreatorsOwnSince ? 1 : 0);
        Bar->Free();
        if (other)
            other->Free();
    }
}

TEST(SkinMemoDescriptions, WrittenBackEqual)
{
    RegisterSkinMemoClasses();
    const char* text = "object M: TspSkinMemo\n  BitMapBG = False\n  ReadOnly = True\n  Transparent = True\n"
                       "  AlphaBlendValue = 128\n  SkinDataName = 'memo2'\n  ScrollBars = ssVertical\nend\n";
    TspSkinMemo a(nullptr);
    ReadComponentText(&a, text);
    const std::string written = WriteComponentText(&a);
    TspSkinMemo b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(WriteComponentText(&b), written);
    EXPECT_TRUE(b.ReadOnly());
    EXPECT_FALSE(b.BitMapBG());
    TspSkinMemo fresh(nullptr);
    fresh.SetName("Fresh");
    const std::string empty = WriteComponentText(&fresh);
    for (const char* key : {"BitMapBG", "SkinDataName", "ScrollBars", "ReadOnly", "Transparent"})
        EXPECT_EQ(empty.find(key), std::string::npos) << key << "\n" << empty;
}

}  // namespace

// A memo or a grid that lets go of its external bar (another bar set, the
// bar moved to another owner, the control freed) takes back every notice it
// gave the bar, so the bar's next move calls nothing that let go of it
// (under the address sanitizer a kept notice is a reported use after free
// once the control is freed).
TEST_F(SkinMemoTest, ABarLetGoOfNoLongerCallsItsControl)
{
    struct THolder {
        const char* Name;
        std::function<TWinControl*(TspSkinScrollBar*)> Make;
        std::function<void(TWinControl*, TspSkinScrollBar*)> SetBar;
    };
    const THolder holders[] = {
        {"memo",
         [this](TspSkinScrollBar* B) -> TWinControl* {
             auto* m = Make<TspSkinMemo>(10, 10, 200, 60);
             m->SetVScrollBar(B);
             m->SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
             return m;
         },
         [](TWinControl* C, TspSkinScrollBar* B) { static_cast<TspSkinMemo*>(C)->SetVScrollBar(B); }},
        {"string grid",
         [this](TspSkinScrollBar* B) -> TWinControl* {
             auto* g = Make<TspSkinStringGrid>(10, 10, 200, 60);
             g->SetRowCount(40);
             g->SetVScrollBar(B);
             return g;
         },
         [](TWinControl* C, TspSkinScrollBar* B) { static_cast<TspSkinStringGrid*>(C)->SetVScrollBar(B); }},
    };
    enum TWay { ControlFreed, OtherBarSet, BarMoved };
    const std::pair<TWay, const char*> ways[] = {
        {ControlFreed, "the control is freed"},
        {OtherBarSet, "the control takes another bar"},
        {BarMoved, "the bar moves to another owner"},
    };
    auto noNotice = [](TspSkinScrollBar* B) {
        return !B->OnChange && !B->OnLastChange && !B->OnUpButtonClick && !B->OnDownButtonClick && !B->OnPageUp &&
               !B->OnPageDown;
    };
    auto elsewhere = std::make_unique<TComponent>(nullptr);
    for (const THolder& h : holders)
        for (const auto& [way, name] : ways) {
            SCOPED_TRACE(std::string(h.Name) + ": " + name);
            auto* bar = Make<TspSkinScrollBar>(215, 10, 19, 100);
            bar->SetKind(sbVertical);
            TWinControl* c = h.Make(bar);
            HeadlessProcessMessages();
            ASSERT_FALSE(noNotice(bar));
            if (way == OtherBarSet)
                h.SetBar(c, Make<TspSkinScrollBar>(240, 10, 19, 100));
            if (way == BarMoved)
                elsewhere->InsertComponent(bar);
            if (way != ControlFreed) {
                EXPECT_TRUE(noNotice(bar));
            }
            c->Free();
            EXPECT_TRUE(noNotice(bar));
            bar->SetPosition(bar->Position() + 1);
            bar->Free();
        }
}
