// The frame of skin-new: geometry, painting at the picture's size and larger,
// the window region from the mask, hit tests and the objects of the skin.
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/core/SkinMessages.h"

#include "FormTestSupport.h"

using formtest::TFormTest;

namespace {

// These tests load a skin, put a form under it and check the window frame by its pixels, its
// region, its hit-test codes and the list of skin objects behind it. LoadSkinNew comes before
// MakeForm in each test, because the form is built with the loaded Data. Expected pixels are read
// from the skin's own picture, so most painting checks need no stored images. The later tests send
// the two skin change messages by hand, which lets them look at the frame between the two.
// Coordinates are relative to the window's corner unless a client device context is used.
class SkinFrameTest : public TFormTest {
protected:
    // The caption buttons draw themselves over the frame picture's band.
    bool OnAButton(int X, int Y) const
    {
        // The cast picks out the standard buttons from the mixed list, and hidden ones are passed
        // over because they cover nothing.
        for (auto& o : Skinner->ObjectList)
            if (dynamic_cast<TspSkinStdButtonObject*>(o.get()) && o->Visible && spforms::Inside(o->ObjectRect, TPoint(X, Y)))
                return true;
        return false;
    }
    // Masked to 24 bits so that it compares directly with the colours At returns.
    COLORREF PicturePixel(int X, int Y) const { return static_cast<COLORREF>(Data->FPicture->Canvas()->Pixels(X, Y)) & 0xFFFFFF; }
    bool InRegion(int X, int Y) const
    {
        // GetWindowRgn copies into a region that must already exist, so an empty one is made for
        // it. This copy belongs to the caller and is deleted after the point test.
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(Form->Handle(), r);
        const bool in = PtInRegion(r, X, Y) != 0;
        DeleteObject(r);
        return in;
    }
    TspActiveSkinObject* Object(const std::string& Name) const
    {
        // A negative index means that no object has this name. Most callers use the result at
        // once, so they rely on the skin having the object they ask for.
        const int i = Skinner->GetIndex(Name);
        return i < 0 ? nullptr : Skinner->ObjectList[static_cast<std::size_t>(i)].get();
    }
};

TEST_F(SkinFrameTest, ObjectsOfTheSkinInItsOrderAndTheClientRectangle)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    ASSERT_TRUE(Skinner->SkinSupport());
    std::vector<std::string> names;
    for (auto& o : Skinner->ObjectList)
        names.push_back(o->IDName);
    EXPECT_EQ(names, (std::vector<std::string>{"closebutton", "maxbutton", "minbutton", "rollupbutton", "sysmenubutton",
                                               "caption"}));
    EXPECT_NE(dynamic_cast<TspSkinStdButtonObject*>(Object("closebutton")), nullptr);
    EXPECT_NE(dynamic_cast<TspSkinCaptionObject*>(Object("caption")), nullptr);
    // With a zero WPARAM the message takes the window rectangle in and gives the client rectangle
    // back in the same RECT. Borders of 4 pixels at the left, right and bottom and 34 at the top
    // leave 316 - 4 = 312 by 196 - 34 = 162.
    RECT r{0, 0, 320, 200};
    SendMessage(Form->Handle(), WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, (RECT{4, 34, 316, 196}));
    EXPECT_EQ(Form->ClientWidth(), 312);
    EXPECT_EQ(Form->ClientHeight(), 162);
}

TEST_F(SkinFrameTest, AtThePicturesSizeTheFrameIsThePicture)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    Shot("skin-new-320");
    const TRect caption = Object("caption")->ObjectRect;
    // Every third pixel both ways gives 107 x 67 = 7169 candidates before the exclusions. The
    // count of those compared guards against a pass in which nearly all of them were skipped.
    int compared = 0, differing = 0;
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 320; x += 3) {
            const TPoint p(x, y);
            // Left out are the places where something other than the frame picture may show: the
            // client area, the caption, the pixels cut off by the region and the buttons.
            if (spforms::Inside(Skinner->NewClRect, p) || spforms::Inside(caption, p) || !InRegion(x, y) ||
                OnAButton(x, y))
                continue;
            ++compared;
            differing += At(x, y) != PicturePixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(differing, 0);
}

TEST_F(SkinFrameTest, AtLargerSizesCornersStayAndSidesStretch)
{
    LoadSkinNew();
    MakeForm(50, 50, 700, 450, Data);
    Shot("skin-new-700");
    // The growth over the 320 x 200 picture: 700 - 320 = 380 and 450 - 200 = 250. Parts held by
    // the right or bottom edge are found in the picture by subtracting it, so window column 699 is
    // picture column 319.
    const int dx = 380, dy = 250;
    // Top-left before the caption, top-right after it, both bottom corners.
    int differing = 0;
    for (int y = 0; y < 34; ++y) {
        for (int x = 0; x < 36; ++x)
            if (InRegion(x, y) && !OnAButton(x, y) && !spforms::Inside(Object("caption")->ObjectRect, TPoint(x, y)))
                differing += At(x, y) != PicturePixel(x, y);
        for (int x = 530; x < 700; ++x)
            if (InRegion(x, y) && !OnAButton(x, y))
                differing += At(x, y) != PicturePixel(x - dx, y);
    }
    // Window rows 410 to 449 correspond to picture rows 160 to 199. The left corner keeps its
    // columns, while the right one is shifted in both directions.
    for (int y = 410; y < 450; ++y) {
        for (int x = 0; x < 60; ++x)
            if (InRegion(x, y))
                differing += At(x, y) != PicturePixel(x, y - dy);
        for (int x = 640; x < 700; ++x)
            if (InRegion(x, y))
                differing += At(x, y) != PicturePixel(x - dx, y - dy);
    }
    EXPECT_EQ(differing, 0);
    // The sides are stretched: the left border reads the same all the way down.
    for (int y = 60; y < 410; y += 50)
        EXPECT_EQ(At(1, y), PicturePixel(1, 100)) << y;
    // The caption buttons moved with the right edge.
    EXPECT_EQ(Object("closebutton")->ObjectRect, TRect(275 + dx, 3, 315 + dx, 31));
}

TEST_F(SkinFrameTest, TheClientAreaIsNeverPaintedByTheFrame)
{
    LoadSkinNew();
    MakeForm(100, 100, 400, 300, Data);
    // This device context starts at the client corner, so filling from (0, 0) reddens the client
    // area and leaves the frame alone.
    HDC dc = GetDC(Form->Handle());
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, Form->ClientWidth(), Form->ClientHeight()};
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(Form->Handle(), dc);
    SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
    Pump();
    // The first two points are the outermost client pixels: (4, 34) just inside the left and top
    // borders, and (395, 295) just inside the right and bottom ones, as 400 - 4 - 1 = 395 and 300
    // - 4 - 1 = 295.
    EXPECT_EQ(At(4, 34), RGB(255, 0, 0));
    EXPECT_EQ(At(395, 295), RGB(255, 0, 0));
    EXPECT_EQ(At(200, 150), RGB(255, 0, 0));
}

TEST_F(SkinFrameTest, AnInactiveFormShowsTheInactiveLooksOfItsButtons)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    // Taken while the form is still active. The close button starts at (275, 3) at this size, so
    // the point lies 20 pixels right and 14 down inside it.
    const COLORREF activeClose = At(295, 17);
    // The second form takes the activation when shown. At (600, 600) it lies clear of the first
    // one, so it cannot cover the pixels that are read.
    auto* other = new TForm(Owner);
    other->SetBounds(600, 600, 200, 100);
    other->Show();
    Pump();
    EXPECT_FALSE(Skinner->GetFormActive());
    Shot("skin-new-inactive");
    auto* close = static_cast<TspSkinStdButtonObject*>(Object("closebutton"));
    const TRect in = close->InActiveSkinRect;
    // The same offset of 20 and 14 as the screen point, now counted from the corner of the
    // button's inactive picture.
    const COLORREF look = static_cast<COLORREF>(close->ActivePicture->Canvas()->Pixels(in.left + 20, in.top + 14)) & 0xFFFFFF;
    EXPECT_EQ(At(295, 17), look);
    EXPECT_NE(At(295, 17), activeClose);
}

TEST_F(SkinFrameTest, TheRegionFollowsTheMaskWithRoundedCorners)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    struct TCase {
        int X, Y;
        bool In;
    };
    // Both sides of the rounding are sampled: (0, 0) is cut off but (7, 0) is not, and at the
    // opposite corner (319, 199) is cut off but (312, 199) is not.
    for (const TCase& c : {TCase{0, 0, false}, TCase{1, 1, false}, TCase{7, 0, true}, TCase{3, 3, true},
                           TCase{319, 199, false}, TCase{312, 199, true}, TCase{160, 100, true}, TCase{0, 100, true}})
        EXPECT_EQ(InRegion(c.X, c.Y), c.In) << c.X << "," << c.Y;
    // The region has to be rebuilt for the new size with its corners unstretched: the inside point
    // (312, 199) moves by 380 and 250 to (692, 449).
    Form->SetBounds(100, 100, 700, 450);
    Pump();
    for (const TCase& c : {TCase{0, 0, false}, TCase{699, 449, false}, TCase{692, 449, true}, TCase{699, 0, false},
                           TCase{0, 449, false}, TCase{350, 449, true}, TCase{699, 225, true}})
        EXPECT_EQ(InRegion(c.X, c.Y), c.In) << c.X << "," << c.Y;
}

struct THit {
    int X, Y;
    LRESULT Code;
};

TEST_F(SkinFrameTest, HitTestsByState)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    // The label tells which state failed, since the same points are tried again under different
    // settings.
    auto check = [&](const char* what, std::initializer_list<THit> cases) {
        for (const THit& c : cases)
            EXPECT_EQ(HitAt(c.X, c.Y), c.Code) << what << " " << c.X << "," << c.Y;
    };
    check("normal", {{2, 100, HTLEFT},     {100, 1, HTTOP},        {3, 4, HTTOPLEFT},   {317, 197, HTBOTTOMRIGHT},
                     {160, 198, HTBOTTOM}, {318, 100, HTRIGHT},    {100, 15, HTCAPTION}, {290, 15, HTOBJECT},
                     {160, 100, HTCLIENT}, {316, 5, HTTOPRIGHT},   {2, 197, HTBOTTOMLEFT},
                     // inside the rounded corner's sizing width only by the mask
                     {5, 5, HTOBJECT}});
    // Without dragging, the caption point turns into an object hit, while the left edge still
    // sizes.
    Skinner->NCDraggAble = false;
    check("not draggable", {{100, 15, HTOBJECT}, {2, 100, HTLEFT}});
    Skinner->NCDraggAble = true;
    // Dragging is back on, so the top edge, which sized before, now counts as caption; the left
    // edge becomes an object hit.
    Skinner->Sizeable = false;
    check("not sizeable", {{2, 100, HTOBJECT}, {100, 1, HTCAPTION}, {160, 100, HTCLIENT}});
    Skinner->Sizeable = true;
    // Three quick buttons of 16-pixel images take the caption's left 72 pixels.
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    Skinner->SetQuickImageList(&images);
    for (int i = 0; i < 3; ++i)
        Skinner->QuickButtons()->Add();
    // The 72 pixels expected below come from this width, so a different one would make those
    // checks meaningless.
    ASSERT_EQ(images.Width(), 16);
    // The caption object starts right of the system menu button (8 + 24);
    // its drag zone now 3 x (16 + 8) further.
    const int left = Object("caption")->ObjectRect.left;
    ASSERT_EQ(left, 32);
    // The zone ends at 32 + 72 = 104: column 103 is still an object hit and column 104 is the
    // first that drags.
    check("quick buttons", {{left + 60, 15, HTOBJECT}, {left + 71, 15, HTOBJECT}, {left + 72, 15, HTCAPTION}});
    Skinner->QuickButtons()->Clear();
    // The list is a local variable and goes at the end of the test body, before the fixture is
    // torn down, so the skinner must let go of it first.
    Skinner->SetQuickImageList(nullptr);
    // Without the mask, the window rectangle decides what is near the edge.
    Data->FMask.reset(new TBitmap());
    // The frame is brought up to date after the mask has been replaced by an empty bitmap.
    Skinner->UpdateSkinFrame(true);
    // The corner pixel (0, 0), which the mask cuts off in the region test, now sizes like the rest
    // of the edge.
    check("unmasked", {{2, 100, HTLEFT}, {8, 100, HTCLIENT}, {0, 0, HTTOPLEFT}});
}

TEST_F(SkinFrameTest, HitTestsMaximizedAndRolledUp)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    Skinner->SetWindowState(wsMaximized);
    Pump();
    // The same point gives HTLEFT on a normal window; a maximized one has no sizing edge there.
    EXPECT_EQ(HitAt(2, 100), HTOBJECT);
    EXPECT_EQ(HitAt(100, 15), HTCAPTION);
    // The window goes back to normal before it is rolled up, so that the two states are tested
    // apart.
    Skinner->SetWindowState(wsNormal);
    Skinner->SetRollUpState(true);
    Pump();
    EXPECT_EQ(Form->Height(), 90);  // the skin's minimum height: the caption without the client
    EXPECT_EQ(HitAt(100, 15), HTCAPTION);
    EXPECT_EQ(HitAt(2, 50), HTOBJECT);
}

TEST_F(SkinFrameTest, SkinChangeRebuildsTheSameObjectsAndResetsIndices)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    std::vector<std::string> before;
    for (auto& o : Skinner->ObjectList)
        before.push_back(o->IDName);
    // Both indices get valid values first, so the -1 found afterwards shows a reset and not just
    // the starting state.
    Skinner->ActiveObject = 2;
    Skinner->MouseCaptureObject = 1;
    // WPARAM names the skin data that is changing. Sent and not posted, the message has been
    // handled by the time the next line looks at the frame.
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(Data), 1000);
    EXPECT_TRUE(Skinner->ObjectList.empty());
    EXPECT_FALSE(Skinner->SkinSupport());
    EXPECT_TRUE(Skinner->FStopPainting);
    // The objects are built anew here, so pointers taken from the list before the change no longer
    // hold; only the names can be compared.
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(Data), 1000);
    std::vector<std::string> after;
    for (auto& o : Skinner->ObjectList)
        after.push_back(o->IDName);
    EXPECT_EQ(before, after);
    EXPECT_EQ(Skinner->ActiveObject, -1);
    EXPECT_EQ(Skinner->MouseCaptureObject, -1);
    // Another skin data's messages leave the frame alone.
    TspSkinData other(nullptr);
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(&other), 1000);
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(&other), 1000);
    EXPECT_EQ(Skinner->ObjectList.size(), after.size());
    EXPECT_TRUE(Skinner->SkinSupport());
}

// Controls that write down the skin changes they are told of.
template <class TBase>
class TRecording : public TBase {
public:
    TRecording(TComponent* AOwner, std::vector<std::string>* ALog) : TBase(AOwner), Log(ALog) {}
    void BeforeChangeSkinData() override
    {
        // Written before the base class runs, so the log has the order in which controls are
        // reached, even if the base call leads to others. The explicit this is needed because Name
        // comes from a base that depends on the template parameter.
        Log->push_back("before " + this->Name());
        TBase::BeforeChangeSkinData();
    }
    void ChangeSkinData() override
    {
        Log->push_back("change " + this->Name());
        TBase::ChangeSkinData();
    }
    // Not owned. The log must outlive the control, which may still write to it while the form is
    // being destroyed.
    std::vector<std::string>* Log;
};

// Both walks go through the form's controls in control order (graphic
// controls of a parent before its windowed ones, children after their
// parent) and serve only the controls of the changing skin data.
TEST_F(SkinFrameTest, TheWalksServeTheChangingSkinsControlsInControlOrder)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    // Both outlive the form: the controls may hear of the skins' going.
    auto* other = new TspSkinData(Owner);
    static std::vector<std::string> log;
    // Being static, the log would still hold the entries of an earlier run of this test in the
    // same process.
    log.clear();
    auto make = [&](auto* c, const char* Name, TWinControl* Parent, TspSkinData* Skin) {
        c->SetName(Name);
        c->SetParent(Parent);
        c->SetSkinData(Skin);
        return c;
    };
    // The form holds a, d and e, and a holds b and c. Here d is graphic but made after the
    // windowed a, so creation order and control order differ, and e alone uses the other skin
    // data.
    auto* a = make(new TRecording<TspSkinControl>(Form, &log), "a", Form, Data);
    make(new TRecording<TspGraphicSkinControl>(Form, &log), "b", a, Data);
    make(new TRecording<TspSkinControl>(Form, &log), "c", a, Data);
    make(new TRecording<TspGraphicSkinControl>(Form, &log), "d", Form, Data);
    make(new TRecording<TspSkinControl>(Form, &log), "e", Form, other);
    // Attaching the skins may already have written entries, which do not belong to the walks under
    // test.
    log.clear();
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(Data), 1000);
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(Data), 1000);
    // On the form d comes before a, being graphic; then come a's children, b before c for the same
    // reason. The first walk is complete before the second starts, and e appears in neither.
    EXPECT_EQ(log, (std::vector<std::string>{"before d", "before a", "before b", "before c", "change d", "change a",
                                             "change b", "change c"}));
    // Another skin data's change walks its own controls and leaves the frame.
    log.clear();
    // The object count is kept to show that the messages for the other skin data neither emptied
    // nor rebuilt this frame.
    const std::size_t objects = Skinner->ObjectList.size();
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(other), 1000);
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(other), 1000);
    EXPECT_EQ(log, (std::vector<std::string>{"before e", "change e"}));
    EXPECT_EQ(Skinner->ObjectList.size(), objects);
    EXPECT_TRUE(Skinner->SkinSupport());
}

TEST_F(SkinFrameTest, ALoadThatFailsBetweenTheTwoMessagesLeavesTheDefaultFrame)
{
    LoadSkinNew();
    MakeForm(100, 100, 320, 200, Data);
    SendMessage(Form->Handle(), WM_SKINBEFORECHANGE, reinterpret_cast<WPARAM>(Data), 1000);
    // Emptying the data between the messages stands for a load that failed, so the second message
    // finds no skin to build from.
    Data->ClearAll();
    SendMessage(Form->Handle(), WM_SKINCHANGED, reinterpret_cast<WPARAM>(Data), 1000);
    EXPECT_FALSE(Skinner->SkinSupport());
    Pump();
    // The skinless frame: 3-pixel border and a 19-pixel caption.
    RECT r{0, 0, 320, 200};
    SendMessage(Form->Handle(), WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    // The top is 3 + 19 = 22, and the other sides lose 3 each: 320 - 3 = 317 and 200 - 3 = 197.
    EXPECT_EQ(r, (RECT{3, 22, 317, 197}));
    // The default frame still sizes at its edge, so the form stays usable without a skin.
    EXPECT_EQ(HitAt(1, 100), HTLEFT);
}

}  // namespace
