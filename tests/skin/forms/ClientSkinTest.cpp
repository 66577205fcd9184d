// A skin drawn inside the client area (SupportNCArea off) and the client
// background painters: the size grip, the roll-up picture with its stretched
// middle and the objects it moves, skin cursors, the ribbon's MDI background.
#include "platform/gui/ExtCtrls.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FrameObjects.h"

#include "FormTestSupport.h"

using formtest::TFormTest;

namespace {

constexpr COLORREF kGrip = RGB(255, 0, 255), kKey = RGB(0, 255, 0), kRoll = RGB(10, 120, 200);

class ClientSkinTest : public TFormTest {
protected:
    int AddPicture(int W, int H, COLORREF Colour)
    {
        auto p = std::make_unique<TBitmap>();
        p->SetSize(W, H);
        p->Canvas()->Brush()->SetColor(static_cast<TColor>(Colour));
        p->Canvas()->FillRect(TRect(0, 0, W, H));
        Data->FActivePictures.push_back(std::move(p));
        return static_cast<int>(Data->FActivePictures.size()) - 1;
    }
    // A 100 x 30 roll-up picture whose middle (40 .. 60) stretches.
    void AddRollUpPicture()
    {
        Data->FRollUpPicture = std::make_unique<TBitmap>();
        Data->FRollUpPicture->SetSize(100, 30);
        Data->FRollUpPicture->Canvas()->Brush()->SetColor(static_cast<TColor>(kRoll));
        Data->FRollUpPicture->Canvas()->FillRect(TRect(0, 0, 100, 30));
        Data->RollUpLeftPoint = TPoint(40, 0);
        Data->RollUpRightPoint = TPoint(60, 0);
    }
    void MakeClientForm(int W, int H)
    {
        Form = new TForm(Owner);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(100, 100, W, H);
        Skinner = new TspFormSkinner(Form);
        Skinner->SetSupportNCArea(false);
        Skinner->SetSkinData(Data);
        Form->Show();
        Pump();
    }
};

TEST_F(ClientSkinTest, TheSizeGripOfTheStatusBarPieceWithItsKeyColour)
{
    LoadSkinNew();
    // A 12 x 12 grip: magenta with a green key pixel block in its corner.
    const int pic = AddPicture(12, 12, kGrip);
    Data->FActivePictures[static_cast<std::size_t>(pic)]->Canvas()->Brush()->SetColor(static_cast<TColor>(kKey));
    Data->FActivePictures[static_cast<std::size_t>(pic)]->Canvas()->FillRect(TRect(0, 0, 4, 4));
    auto piece = std::make_unique<TspDataSkinPanelControl>("statusgrip");
    piece->PictureIndex = pic;
    piece->GripperRect = TRect(0, 0, 12, 12);
    piece->GripperTransparent = true;
    piece->GripperTransparentColor = static_cast<TColor>(kKey);
    Data->CtrlList.push_back(std::move(piece));
    Data->StatusBarName = "statusgrip";
    const int w = Data->FPicture->Width(), h = Data->FPicture->Height();
    Data->SizeGripArea = TRect(w - 16, h - 16, w - 4, h - 4);
    MakeClientForm(w, h);
    POINT o{0, 0};
    ClientToScreen(Form->Handle(), &o);
    const COLORREF under = static_cast<COLORREF>(Data->FPicture->Canvas()->Pixels(w - 15, h - 15)) & 0xFFFFFF;
    EXPECT_EQ(Pixel(o.x + w - 10, o.y + h - 10), kGrip);
    // The key colour lets the frame picture show through.
    EXPECT_EQ(Pixel(o.x + w - 15, o.y + h - 15), under);
    // A piece of another class, or a picture past the list, draws no grip.
    for (const int index : {pic, 9999}) {
        Data->CtrlList.back() = std::make_unique<TspDataSkinControl>("statusgrip");
        Data->CtrlList.back()->PictureIndex = index;
        Form->Invalidate();
        Pump();
        EXPECT_NE(Pixel(o.x + w - 10, o.y + h - 10), kGrip);
    }
}

TEST_F(ClientSkinTest, RollingUpKeepsTheWidthAndMovesTheRollUpObjects)
{
    LoadSkinNew();
    // Three roll-up objects: left of the stretching middle, across it and
    // right of it.
    AddRollUpPicture();
    const std::pair<const char*, TRect> objects[] = {
        {"rl", TRect(5, 5, 20, 25)}, {"rm", TRect(30, 5, 70, 25)}, {"rr", TRect(70, 5, 90, 25)}};
    for (const auto& [name, r] : objects) {
        auto d = std::make_unique<TspDataUserObject>(name);
        d->SkinRect = r;
        d->RollUp = true;
        Data->ObjectList.push_back(std::move(d));
    }
    MakeClientForm(320, 200);
    Skinner->SetRollUpState(true);
    Pump();
    EXPECT_EQ(Form->Width(), 320);
    EXPECT_EQ(Form->Height(), 30);
    auto rect = [&](const char* n) { return Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex(n))]->ObjectRect; };
    EXPECT_EQ(rect("rl"), TRect(5, 5, 20, 25));
    EXPECT_EQ(rect("rm"), TRect(30, 5, 290, 25));
    EXPECT_EQ(rect("rr"), TRect(290, 5, 310, 25));
    POINT o{0, 0};
    ClientToScreen(Form->Handle(), &o);
    EXPECT_EQ(Pixel(o.x + 300, o.y + 2), kRoll);
    Shot("client-rolled-up");
    Skinner->SetRollUpState(false);
    EXPECT_EQ(Form->Height(), 200);
    // Without a stretchable middle the rolled-up form takes the picture's size.
    Data->RollUpLeftPoint = Data->RollUpRightPoint = TPoint(0, 0);
    Skinner->SetRollUpState(true);
    EXPECT_EQ(Form->Width(), 100);
    EXPECT_EQ(Form->Height(), 30);
    EXPECT_EQ(rect("rr"), TRect(70, 5, 90, 25));
}

TEST_F(ClientSkinTest, SkinCursorsFollowTheObjectUnderThePointer)
{
    LoadSkinNew();
    Data->StartCursorIndex = 1;
    Data->CursorIndex = 3;
    MakeClientForm(Data->FPicture->Width(), Data->FPicture->Height());
    Skinner->UseSkinCursors = true;
    auto& close = Skinner->ObjectList[static_cast<std::size_t>(Skinner->GetIndex("closebutton"))];
    close->CursorIndex = 5;
    Skinner->ActiveObject = Skinner->GetIndex("closebutton");
    Skinner->UpdateSkinCursor();
    EXPECT_EQ(Form->Cursor(), 6);
    Skinner->ActiveObject = -1;
    Skinner->UpdateSkinCursor();
    EXPECT_EQ(Form->Cursor(), 4);
    Data->CursorIndex = -1;
    Skinner->UpdateSkinCursor();
    EXPECT_EQ(Form->Cursor(), crDefault);
}

TEST_F(ClientSkinTest, TheRibbonFormTakesTheMDIBackground)
{
    LoadSkinNew();
    const COLORREF mdi = RGB(90, 30, 160);
    Data->MDIBGPictureIndex = AddPicture(16, 16, mdi);
    MakeForm(100, 100, 320, 200, Data);
    POINT o{0, 0};
    ClientToScreen(Form->Handle(), &o);
    EXPECT_NE(Pixel(o.x + 20, o.y + 20), mdi);
    Skinner->SetUseRibbon(true);
    Form->Invalidate();
    Pump();
    ClientToScreen(Form->Handle(), &(o = POINT{0, 0}));
    EXPECT_EQ(Pixel(o.x + 20, o.y + 20), mdi);
}

}  // namespace

namespace {

TspSkinCaptionObject* CaptionOf(TspFormSkinner* S)
{
    for (auto& o : S->ObjectList)
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get()))
            return c;
    return nullptr;
}

}  // namespace

// The frame drawn in the client area has no platform caption: a press on the
// skin's caption drags the form, by exactly the pointer's way.
TEST_F(ClientSkinTest, ThePressOnTheCaptionDragsTheFormExactly)
{
    struct TCase {
        bool NCDraggAble;
        int DX, DY;
        bool Moves;
    };
    for (const TCase& c : {TCase{true, 37, 23, true}, TCase{true, -15, 40, true}, TCase{false, 37, 23, false}}) {
        SCOPED_TRACE(testing::Message() << c.NCDraggAble << " " << c.DX << "," << c.DY);
        LoadSkinNew();
        MakeClientForm(Data->FPicture->Width(), Data->FPicture->Height());
        Skinner->NCDraggAble = c.NCDraggAble;
        TspSkinCaptionObject* caption = CaptionOf(Skinner);
        ASSERT_NE(caption, nullptr);
        const TRect r = caption->ObjectRect;
        POINT p{r.left + r.Width() / 2, r.top + r.Height() / 2};
        ClientToScreen(Form->Handle(), &p);
        const int left = Form->Left(), top = Form->Top();
        HeadlessMouseMove(p.x, p.y);
        Pump();
        HeadlessMouseDown();
        Pump();
        HeadlessMouseMove(p.x + c.DX / 2, p.y + c.DY / 2);
        Pump();
        HeadlessMouseMove(p.x + c.DX, p.y + c.DY);
        Pump();
        HeadlessMouseUp();
        Pump();
        EXPECT_EQ(Form->Left(), c.Moves ? left + c.DX : left);
        EXPECT_EQ(Form->Top(), c.Moves ? top + c.DY : top);
        // After the release the pointer moves alone.
        HeadlessMouseMove(p.x + c.DX + 30, p.y + c.DY + 30);
        Pump();
        EXPECT_EQ(Form->Left(), c.Moves ? left + c.DX : left);
        Form->Free();
        Form = nullptr;
        Pump();
    }
}

// A roll-up in the client area across skin changes: kept while the new skin
// has a roll-up picture, undone (controls back, height back) when it has none
// or the skin goes.
TEST_F(ClientSkinTest, ARollUpFollowsTheSkinChange)
{
    enum class TChange { SameSkin, SkinWithoutRollUp, NoSkin };
    for (TChange change : {TChange::SameSkin, TChange::SkinWithoutRollUp, TChange::NoSkin}) {
        SCOPED_TRACE(static_cast<int>(change));
        LoadSkinNew();
        AddRollUpPicture();
        MakeClientForm(320, 200);
        auto* panel = new TPanel(Form);
        panel->SetBounds(20, 60, 100, 50);
        panel->SetParent(Form);
        Skinner->SetRollUpState(true);
        Pump();
        ASSERT_FALSE(panel->Visible());
        ASSERT_EQ(Form->Height(), 30);
        switch (change) {
        case TChange::SameSkin:
            Data->SendSkinDataMessage(WM_SKINBEFORECHANGE);
            Data->SendSkinDataMessage(WM_SKINCHANGED);
            break;
        case TChange::SkinWithoutRollUp:
            ASSERT_TRUE(Data->LoadFromFile(formtest::SkinNewIni()));
            break;
        case TChange::NoSkin: Data->ClearSkin(); break;
        }
        Pump();
        const bool kept = change == TChange::SameSkin;
        EXPECT_EQ(Skinner->RollUpState(), kept);
        EXPECT_EQ(panel->Visible(), !kept);
        EXPECT_EQ(Form->Height(), kept ? 30 : 200);
        EXPECT_EQ(Form->Width(), 320);
        Form->Free();
        Form = nullptr;
        Pump();
    }
}
