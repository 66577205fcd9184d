// Splitters: the room limit, snapping, Esc, right alignment, hidden
// neighbours, the skinned bar's size and look, and their descriptions.
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/user/Cursors.h"
#include "platform/user/Input.h"
#include "platform/gui/Forms.h"
#include "skin/controls/SkinSplitters.h"
#include "ValueControlsTestCommon.h"

using namespace valuetest;

namespace {

// Tests splitters, bars that resize a neighbouring control as they are dragged, on a 600 by 300
// form. Panel and Splitter add aligned controls, and Drag presses, moves and releases; tests that
// look at the state during a drag do these steps themselves. They watch the resized control in
// FControl, the room limit in FMaxSize and the Moved counter. Further tests cover a drag ended by
// Esc or losing what it refers to, the skinned bar's size, and a splitter written to text and read
// back.
class SplitterTest : public ValueControlsTest {
protected:
    void SetUp() override
    {
        ValueControlsTest::SetUp();
        Form->SetBounds(0, 0, 600, 300);
    }
    TPanel* Panel(TAlign a, int x, int y, int w, int h)
    {
        auto* p = new TPanel(Owner);
        // The bounds come before the alignment because controls on the same side are ordered by
        // their position: a splitter made at x = 250 lands right after a panel that ends at 200.
        p->SetBounds(x, y, w, h);
        p->SetParent(Form);
        p->SetAlign(a);
        return p;
    }
    template <class S = TspCustomSplitter>
    S* Splitter(TAlign a, int x, int y)
    {
        auto* s = new S(Owner);
        s->SetBounds(x, y, 3, 3);
        s->SetParent(Form);
        s->SetAlign(a);
        // Parenting and aligning may already have stretched the 3-pixel box, so the thickness is
        // set once more for horizontal bars.
        if (a == alTop || a == alBottom)
            s->SetHeight(3);
        s->OnMoved = Moved.Event();
        HeadlessProcessMessages();
        return s;
    }
    void Drag(TControl* s, int dx, int dy)
    {
        // Points are relative to the splitter, which moves with the drag, so a second move would
        // count from the bar's new place.
        Press(s, 1, 1);
        MoveTo(s, 1 + dx, 1 + dy);
        Release();
    }
    TCounter Moved;
};

TEST_F(SplitterTest, LeftDragStopsAtTheRoomLeft)
{
    auto* panel = Panel(alLeft, 0, 0, 200, 300);
    auto* s = Splitter(alLeft, 250, 0);
    EXPECT_EQ(s->Left(), 200);
    EXPECT_EQ(s->Width(), 3);
    EXPECT_EQ(s->Cursor(), crHSplit);
    Press(s, 1, 1);
    EXPECT_EQ(s->FControl, panel);
    // The form's 600, less 30 kept free, less 203 for panel and bar, plus the panel's own 200,
    // gives 567. The 400-pixel move below asks for 600 and stops there.
    EXPECT_EQ(s->FMaxSize, 567);
    MoveTo(s, 401, 1);
    EXPECT_EQ(panel->Width(), 567);
    Release();
    EXPECT_EQ(panel->Width(), 567);
    EXPECT_EQ(s->FControl, nullptr);
    EXPECT_GE(Moved.N, 2);  // the size change and the end of the drag
}

// The pointer over a splitter shows its sizing shape, and the plain arrow
// again off it.
TEST_F(SplitterTest, ThePointerOverASplitterIsItsSizingShape)
{
    Panel(alLeft, 0, 0, 200, 150);
    auto* across = Splitter(alLeft, 250, 0);
    Panel(alTop, 0, 0, 600, 100);
    auto* down = Splitter(alTop, 0, 120);
    for (auto [s, shape] : {std::pair<TControl*, TCursor>{across, crHSplit}, {down, crVSplit}}) {
        MoveTo(s, 1, 1);
        HeadlessProcessMessages();
        EXPECT_EQ(GetCursor(), Screen->Cursors(shape)) << s->Cursor();
        MoveTo(Form, 500, 250);
        HeadlessProcessMessages();
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    }
}

TEST_F(SplitterTest, SmallSizeSnapsToZero)
{
    auto* panel = Panel(alLeft, 0, 0, 200, 300);
    auto* s = Splitter(alLeft, 250, 0);
    // 200 - 175 = 25 is under the minimum of 30: with snapping the panel closes to 0, and without
    // it, as below, it stops at 30.
    Drag(s, -175, 0);
    EXPECT_EQ(panel->Width(), 0);
    auto* p2 = Panel(alLeft, 0, 0, 200, 300);
    auto* s2 = Splitter(alLeft, 250, 0);
    s2->SetAutoSnap(false);
    // The first panel and splitter are still at the left edge, so this makes sure that the second
    // splitter resizes the new panel.
    ASSERT_EQ(s2->FindResizeTarget(), p2);
    Drag(s2, -175, 0);
    EXPECT_EQ(p2->Width(), 30);
}

TEST_F(SplitterTest, EscEndsTheDragKeepingTheSize)
{
    auto* edit = new TEdit(Owner);
    edit->SetParent(Form);
    edit->SetAlign(alBottom);
    // The edit needs the focus before the press, as the drag takes over the key handler of the
    // focused control.
    edit->SetFocus();
    TCounter keys;
    edit->OnKeyDown = TKeyEvent::Bind(&keys, +[](void* d, TObject*, WORD&, TShiftState) {
        ++static_cast<TCounter*>(d)->N;
    });
    auto* panel = Panel(alLeft, 0, 0, 200, 250);
    auto* s = Splitter(alLeft, 250, 0);
    Press(s, 1, 1);
    MoveTo(s, 41, 1);
    EXPECT_EQ(panel->Width(), 240);
    HeadlessKeyPress('A');  // other keys reach the old handler
    HeadlessProcessMessages();
    EXPECT_EQ(keys.N, 1);
    // Cleared so that the count below holds the one event of Esc, without those of the move.
    Moved.N = 0;
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessProcessMessages();
    EXPECT_EQ(Moved.N, 1);
    EXPECT_EQ(s->FControl, nullptr);
    MoveTo(s, 120, 1);
    Release();
    EXPECT_EQ(panel->Width(), 240);
    HeadlessKeyPress('B');  // the handler is back
    HeadlessProcessMessages();
    // 'A' and 'B' make 2, so the Esc that ended the drag did not reach the edit's handler.
    EXPECT_EQ(keys.N, 2);
}

// What a drag holds may change under it: the control with the keys or the
// neighbour being resized freed, or the key handler set anew. The drag goes
// on and ends touching nothing freed, and a handler set since stays.
TEST_F(SplitterTest, ADragOutlivesWhatItHolds)
{
    enum TChange { FreeEdit, FreePanel, NewHandler };
    const struct {
        const char* Name;
        TChange Change;
    } cases[] = {
        {"the control with the keys freed", FreeEdit},
        {"the resized neighbour freed", FreePanel},
        {"the key handler set anew", NewHandler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* edit = new TEdit(Owner);
        edit->SetParent(Form);
        edit->SetAlign(alBottom);
        edit->SetFocus();
        TCounter keys, newKeys;
        const auto count = +[](void* d, TObject*, WORD&, TShiftState) { ++static_cast<TCounter*>(d)->N; };
        edit->OnKeyDown = TKeyEvent::Bind(&keys, count);
        auto* panel = Panel(alLeft, 0, 0, 200, 250);
        auto* s = Splitter(alLeft, 250, 0);
        Press(s, 1, 1);
        MoveTo(s, 41, 1);
        ASSERT_EQ(s->FControl, panel);
        switch (c.Change) {
        case FreeEdit:
            edit->Free();
            edit = nullptr;
            break;
        case FreePanel:
            panel->Free();
            panel = nullptr;
            // The splitter has to drop its pointer as soon as the panel is freed, since the next
            // move would use it.
            EXPECT_EQ(s->FControl, nullptr);
            break;
        case NewHandler: edit->OnKeyDown = TKeyEvent::Bind(&newKeys, count); break;
        }
        MoveTo(s, 61, 1);
        Release();
        EXPECT_EQ(s->FControl, nullptr);
        if (panel) {
            EXPECT_EQ(panel->Width(), 300);  // the bar went along to 240: 60 further
        }
        if (edit) {
            edit->SetFocus();
            HeadlessKeyPress('B');
            HeadlessProcessMessages();
            EXPECT_EQ(keys.N, c.Change == FreePanel ? 1 : 0);  // given back, or replaced since
            EXPECT_EQ(newKeys.N, c.Change == NewHandler ? 1 : 0);
        }
        // What is left is freed so that the next case aligns its controls on an empty form; those
        // freed above are null by now.
        for (TControl* x : {static_cast<TControl*>(s), static_cast<TControl*>(panel), static_cast<TControl*>(edit)})
            if (x)
                x->Free();
        HeadlessProcessMessages();
    }
}

TEST_F(SplitterTest, RightAlignedMovesItsPanel)
{
    auto* panel = Panel(alRight, 500, 0, 100, 300);
    auto* s = Splitter(alRight, 400, 0);
    EXPECT_EQ(s->Left(), 497);
    // On the right side the sign turns: 50 pixels to the left make the panel 50 wider.
    Drag(s, -50, 0);
    EXPECT_EQ(panel->Width(), 150);
    EXPECT_EQ(panel->Left(), 450);
    EXPECT_EQ(s->Left(), 447);
}

TEST_F(SplitterTest, HiddenTopAndBottomNeighboursTakeNoRoom)
{
    auto* top = Panel(alTop, 0, 0, 600, 100);
    auto* hidden = Panel(alBottom, 0, 250, 600, 50);
    hidden->SetVisible(false);
    auto* s = Splitter(alTop, 0, 150);
    EXPECT_EQ(s->Cursor(), crVSplit);
    Press(s, 1, 1);
    EXPECT_EQ(s->FControl, top);
    EXPECT_EQ(s->FMaxSize, 300 - 30 - 103 + 100);
    Release();
    // The limit is worked out anew at each press, so the 50 pixels of the panel now shown come
    // off: 267 becomes 217.
    hidden->SetVisible(true);
    Press(s, 1, 1);
    EXPECT_EQ(s->FMaxSize, 300 - 30 - 153 + 100);
    Release();
}

TEST_F(SplitterTest, SkinnedBarSizeAndLook)
{
    auto* s = Splitter<TspSkinSplitterEx>(alTop, 0, 100);
    EXPECT_EQ(s->SkinDataName(), "vsplitter");
    s->ChangeSkinData();
    EXPECT_EQ(s->Height(), 10);
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(s, 5, 5), ColorToRGB(clBtnFace));
    auto* skin = LoadSkinNew();
    s->SetSkinDataName("hsplitter");
    s->SetSkinData(skin);
    ASSERT_NE(s->FSkinPicture, nullptr);
    EXPECT_EQ(s->Height(), s->SkinRect.bottom - s->SkinRect.top);
    HeadlessProcessMessages();
    // An entry of another kind draws the plain look at the default size.
    s->SetSkinDataName("gauge");
    // The entry is looked up again under the new name; the old picture has to go and the height
    // return from the skin's to 10.
    s->ChangeSkinData();
    EXPECT_EQ(s->FSkinPicture, nullptr);
    EXPECT_EQ(s->Height(), 10);
    HeadlessProcessMessages();
    EXPECT_EQ(PixelOf(s, 5, 5), ColorToRGB(clBtnFace));
}

}  // namespace

// A new splitter writes neither its alignment nor its cursor (they are its
// stream defaults); a splitter set to alNone and crDefault writes both and
// reads them back.
TEST_F(SplitterTest, DescriptionsLeaveOutTheStartValuesAndReadOthersBack)
{
    RegisterClasses<TspSkinSplitterEx>();
    TspSkinSplitterEx fresh(nullptr);
    const std::string plain = WriteComponentText(&fresh);
    EXPECT_EQ(plain.find("Align"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Cursor"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("SkinDataName"), std::string::npos) << plain;

    TspSkinSplitterEx a(nullptr);
    // Both values differ from a new splitter's, so they have to be written; left out, b would keep
    // its own start values and the checks below would fail.
    a.SetAlign(alNone);
    a.SetCursor(crDefault);
    const std::string written = WriteComponentText(&a);
    TspSkinSplitterEx b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(b.Align(), alNone) << written;
    EXPECT_EQ(b.Cursor(), crDefault) << written;
}
