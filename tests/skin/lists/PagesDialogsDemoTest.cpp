// The demo of the skinned page control and the dialogs, read from its stored
// description: a page control with top tabs, images, close buttons and the
// tab scroller showing, a second one with left tabs, and three buttons that
// open the message box (a warning asking Yes/No/Cancel with the show-again
// box), the input box and the font dialog. Shown without a skin and with
// "skin-new" headless (pages-demo-plain.png, pages-demo-skinned.png and one
// picture per dialog and look) and on the X display (pages-demo-x11.png and
// the dialogs' x11 pictures).
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/ImgList.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/lists/SkinFontDialog.h"
#include "skin/lists/SkinInputDialog.h"
#include "skin/lists/SkinMessage.h"
#include "skin/lists/SkinPageControl.h"
#include "support/DemoForms.h"
#include "support/X11TestSession.h"

#include "DialogsTestSupport.h"

#include <filesystem>
#include <memory>

using liststest::TListsTest;
using liststest::TModalDriver;

namespace {

// Builds one form from the text below and works it through its own buttons, first headless and
// then on an X display. MakeDemo reads the text into a TPagesDemoForm and hands it the pictures,
// SkinDemo puts a skin on the form and its dialogs (or takes it off with null), and OpenEachDialog
// clicks the three buttons while a TModalDriver answers from inside each modal loop. Answers come
// back through the form's fields, which the tests read once the click has returned.
const char* const kDemo = R"(object PagesDemo: TPagesDemoForm
  Left = 0
  Top = 0
  Width = 640
  Height = 300
  Caption = 'Pages and dialogs'
  object TopPages: TspSkinPageControl
    Left = 8
    Top = 8
    Width = 330
    Height = 200
    ShowCloseButtons = True
    object SourceSheet: TspSkinTabSheet
      Caption = 'Source'
      ImageIndex = 0
    end
    object VideoSheet: TspSkinTabSheet
      Caption = 'Video'
      ImageIndex = 1
    end
    object AudioSheet: TspSkinTabSheet
      Caption = 'Audio'
      ImageIndex = 2
    end
    object SubtitlesSheet: TspSkinTabSheet
      Caption = 'Subtitles'
      ImageIndex = 0
    end
    object TextSheet: TspSkinTabSheet
      Caption = 'Text'
      ImageIndex = 1
    end
    object CropSheet: TspSkinTabSheet
      Caption = 'Crop'
      ImageIndex = 2
    end
    object OutputSheet: TspSkinTabSheet
      Caption = 'Output'
      ImageIndex = 0
    end
  end
  object LeftPages: TspSkinPageControl
    Left = 350
    Top = 8
    Width = 270
    Height = 200
    TabPosition = tpLeft
    object GeneralSheet: TspSkinTabSheet
      Caption = 'General'
      ImageIndex = 0
    end
    object FoldersSheet: TspSkinTabSheet
      Caption = 'Folders'
      ImageIndex = 1
    end
    object DevicesSheet: TspSkinTabSheet
      Caption = 'Devices'
      ImageIndex = 2
    end
    object UpdateSheet: TspSkinTabSheet
      Caption = 'Update'
    end
  end
  object WarnButton: TspSkinButton
    Left = 8
    Top = 220
    Width = 110
    Height = 25
    Caption = 'Warning...'
    OnClick = WarnClick
  end
  object NameButton: TspSkinButton
    Left = 128
    Top = 220
    Width = 110
    Height = 25
    Caption = 'Name...'
    OnClick = NameClick
  end
  object FontButton: TspSkinButton
    Left = 248
    Top = 220
    Width = 110
    Height = 25
    Caption = 'Font...'
    OnClick = FontClick
  end
  object Message1: TspSkinMessage
    ShowAgainFlag = True
  end
  object Input1: TspSkinInputDialog
  end
  object FontDialog1: TspSkinFontDialog
  end
end
)";

// The pointers start as null and no code here assigns them one by one: ReadComponentText fills
// them while it reads the description, by the names given in the PUBLISHED block. MakeDemo uses
// them right after that call.
class TPagesDemoForm : public TForm {
public:
    using TForm::TForm;
    TspSkinPageControl *TopPages = nullptr, *LeftPages = nullptr;
    TspSkinButton *WarnButton = nullptr, *NameButton = nullptr, *FontButton = nullptr;
    // The first seven sheets belong to TopPages and the last four to LeftPages, which gives the
    // page counts the headless test expects. A sheet added to the description changes those
    // numbers.
    TspSkinTabSheet *SourceSheet = nullptr, *VideoSheet = nullptr, *AudioSheet = nullptr, *SubtitlesSheet = nullptr, *TextSheet = nullptr, *CropSheet = nullptr, *OutputSheet = nullptr, *GeneralSheet = nullptr, *FoldersSheet = nullptr, *DevicesSheet = nullptr, *UpdateSheet = nullptr;
    TspSkinMessage* Message1 = nullptr;
    TspSkinInputDialog* Input1 = nullptr;
    TspSkinFontDialog* FontDialog1 = nullptr;
    // Starts at 0, so on a fresh form the check for mrNo passes only when WarnClick has run and
    // stored the answer.
    int LastAnswer = 0;
    // Goes into InputQuery and is read back from there: after OK it holds the text typed in the
    // box. It is not reset, so a second round on the same form starts with the text of the first.
    std::string ProfileName = "My profile";

    // MessageDlg returns only when the warning has closed, so LastAnswer is already set when the
    // click that led here returns.
    void WarnClick(TObject*)
    {
        LastAnswer = Message1->MessageDlg("The output file already exists. Replace it?", mtWarning,
                                          TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0);
    }
    void NameClick(TObject*) { Input1->InputQuery("Custom profile", "Name of the new profile:", ProfileName); }
    void FontClick(TObject*) { FontDialog1->Execute(); }

    // The strings are the link between description and class: P.Member takes the object names and
    // P.Handler the OnClick values. The compiler cannot compare them with the text in kDemo, so a
    // rename has to be made in both places.
    PUBLISHED(TPagesDemoForm, TForm)
    {
        P.Member("TopPages", &TPagesDemoForm::TopPages);
        P.Member("LeftPages", &TPagesDemoForm::LeftPages);
        P.Member("WarnButton", &TPagesDemoForm::WarnButton);
        P.Member("NameButton", &TPagesDemoForm::NameButton);
        P.Member("FontButton", &TPagesDemoForm::FontButton);
        P.Member("SourceSheet", &TPagesDemoForm::SourceSheet);
        P.Member("VideoSheet", &TPagesDemoForm::VideoSheet);
        P.Member("AudioSheet", &TPagesDemoForm::AudioSheet);
        P.Member("SubtitlesSheet", &TPagesDemoForm::SubtitlesSheet);
        P.Member("TextSheet", &TPagesDemoForm::TextSheet);
        P.Member("CropSheet", &TPagesDemoForm::CropSheet);
        P.Member("OutputSheet", &TPagesDemoForm::OutputSheet);
        P.Member("GeneralSheet", &TPagesDemoForm::GeneralSheet);
        P.Member("FoldersSheet", &TPagesDemoForm::FoldersSheet);
        P.Member("DevicesSheet", &TPagesDemoForm::DevicesSheet);
        P.Member("UpdateSheet", &TPagesDemoForm::UpdateSheet);
        P.Member("Message1", &TPagesDemoForm::Message1);
        P.Member("Input1", &TPagesDemoForm::Input1);
        P.Member("FontDialog1", &TPagesDemoForm::FontDialog1);
        P.Handler("WarnClick", &TPagesDemoForm::WarnClick);
        P.Handler("NameClick", &TPagesDemoForm::NameClick);
        P.Handler("FontClick", &TPagesDemoForm::FontClick);
    }
};

// Reads the demo and gives it what a description cannot hold: the pictures.
TPagesDemoForm* MakeDemo(TComponent* Owner, std::unique_ptr<TCustomImageList>& Images)
{
    // The description names its classes as plain text, so they have to be registered before
    // ReadComponentText meets those names.
    RegisterSkinListsClasses();
    RegisterClasses<TPagesDemoForm>();
    // With an Owner the form is the owner's to free. The X test passes null and ends the form
    // itself with x11.Close.
    auto* demo = new TPagesDemoForm(Owner);
    ReadComponentText(demo, kDemo);
    // The sheets use ImageIndex 0 to 2, so three pictures are enough. TColor keeps red in its
    // lowest byte, so 0x0000C0 is red and 0xC00000 is blue.
    Images.reset(tarnello::test::MakeDotImages({TColor(0x0000C0), TColor(0x00A000), TColor(0xC00000)}));
    // The page controls get a plain pointer while the caller's unique_ptr keeps the list, so it
    // must stay alive as long as the pages are drawn.
    demo->TopPages->SetImages(Images.get());
    demo->LeftPages->SetImages(Images.get());
    // The style buttons' pictures and a font the machine has.
    SetFormPictureFolder(std::filesystem::path(liststest::SkinNewIni()).parent_path().parent_path().string() +
                         "/pictures");
    demo->FontDialog1->Font()->SetName("DejaVu Sans");
    demo->FontDialog1->Font()->SetSize(12);
    // Indexes count from 0 in the order of the description: 1 is "Video" here, and 0 on the left
    // is "General".
    demo->TopPages->SetActivePageIndex(1);
    demo->LeftPages->SetActivePageIndex(0);
    return demo;
}

// Can be called again on a form that is already showing. The headless test uses that to go from
// plain to skinned, and the X test to take the skin off with null.
void SkinDemo(TPagesDemoForm* Demo, TspSkinData* Skin)
{
    AssignSkinData(Demo, Skin);
    // The list type is spelled out because the three pointers have different classes; a bare
    // braced list would give the compiler no common type to deduce.
    for (TspSkinDialogComponent* d :
         std::initializer_list<TspSkinDialogComponent*>{Demo->Message1, Demo->Input1, Demo->FontDialog1}) {
        d->SetSkinData(Skin);
        d->SetCtrlSkinData(Skin);
    }
}

// Opens each dialog with its button, lets Shoot picture it, and closes it
// (the warning with No, the input box with OK, the font dialog with Cancel).
void OpenEachDialog(TPagesDemoForm* Demo, const std::function<void(TCustomForm*, const std::string&)>& Shoot,
                    const std::string& Look)
{
    {
        // The driver has to exist before the click, since ButtonClick does not return until the
        // dialog has closed. Its steps run in order, each with the open form, and the block ends
        // this driver before the next dialog gets its own.
        TModalDriver driver({[&](TCustomForm* f) {
                                 auto* m = dynamic_cast<TspMessageForm*>(f);
                                 // ASSERT_NE in a lambda leaves only this step, not the whole
                                 // test.
                                 ASSERT_NE(m, nullptr);
                                 // The check box is there because the description sets
                                 // ShowAgainFlag on Message1.
                                 EXPECT_NE(m->DisplayCheckBox, nullptr);
                                 EXPECT_NE(m->Button(mbYes), nullptr);
                                 EXPECT_NE(m->Button(mbCancel), nullptr);
                                 Shoot(f, "pages-demo-message-" + Look);
                             },
                             [](TCustomForm* f) {
                                 auto* m = static_cast<TspMessageForm*>(f);
                                 // Pressing the real button tests the whole way back: No gives
                                 // mrNo, MessageDlg returns it and WarnClick stores it in
                                 // LastAnswer.
                                 m->Button(mbNo)->ButtonClick();
                             }});
        Demo->WarnButton->ButtonClick();
        EXPECT_EQ(Demo->LastAnswer, mrNo);
    }
    {
        TModalDriver driver({[&](TCustomForm* f) {
                                 Shoot(f, "pages-demo-input-" + Look);
                                 // Set after the picture is taken, so the picture shows the name
                                 // the box opened with and not "Phone 720p".
                                 Demo->Input1->Edit->SetText("Phone 720p");
                             },
                             [&](TCustomForm*) { Demo->Input1->OkButton->ButtonClick(); }});
        Demo->NameButton->ButtonClick();
        EXPECT_EQ(Demo->ProfileName, "Phone 720p");
    }
    {
        // Setting the modal result ends the loop without a button, so this step needs no knowledge
        // of the dialog's class.
        TModalDriver driver({[&](TCustomForm* f) { Shoot(f, "pages-demo-font-" + Look); },
                             [](TCustomForm* f) { f->SetModalResult(mrCancel); }});
        Demo->FontButton->ButtonClick();
    }
}

// Adds nothing to TListsTest; it only gives the test a suite name of its own.
class PagesDialogsDemoTest : public TListsTest {};

// One form serves both looks, plain first. The skin therefore arrives on a form that is already
// showing, which also tests the change at run time.
TEST_F(PagesDialogsDemoTest, DescribedDemoWithAndWithoutSkinOpensEachDialog)
{
    std::unique_ptr<TCustomImageList> images;
    auto* demo = MakeDemo(Owner, images);
    demo->SetBounds(20, 20, 640, 300);
    demo->Show();
    Pump();
    ASSERT_EQ(demo->TopPages->PageCount(), 7);
    ASSERT_EQ(demo->LeftPages->PageCount(), 4);
    EXPECT_TRUE(demo->TopPages->ShowCloseButtons());
    EXPECT_EQ(demo->LeftPages->TabPosition(), tpLeft);
    EXPECT_TRUE(demo->Message1->ShowAgainFlag);
    // The top tabs overflow: the skinned scroller shows; the left ones fit.
    ASSERT_NE(demo->TopPages->FSkinUpDown, nullptr);
    EXPECT_TRUE(demo->TopPages->FSkinUpDown->Visible());
    // Where the tabs fit, the pointer itself is null; the scroller is not merely hidden.
    EXPECT_EQ(demo->LeftPages->FSkinUpDown, nullptr);
    auto shoot = [&](TCustomForm* f, const std::string& Name) {
        Pump();
        Shot(f, Name);
    };
    demo->Repaint();
    Pump();
    Shot(demo, "pages-demo-plain");
    OpenEachDialog(demo, shoot, "plain");

    TspSkinData* skin = LoadSkinNew();
    SkinDemo(demo, skin);
    Pump();
    EXPECT_NE(demo->TopPages->FIndex, -1);
    ASSERT_NE(demo->TopPages->FSkinUpDown, nullptr);
    // The scroller does not appear in the description, so this shows that the skin also reaches a
    // part the page control made for itself.
    EXPECT_EQ(demo->TopPages->FSkinUpDown->SkinData(), skin);
    demo->Repaint();
    Pump();
    Shot(demo, "pages-demo-skinned");
    OpenEachDialog(demo, shoot, "skinned");
    // The picture folder is not a property of the form, so the one MakeDemo set would otherwise
    // stay in force for later tests in the same process.
    SetFormPictureFolder("");
}

// A plain TEST without the fixture, so the session, the screen seams, the skin and the cleaning up
// are all handled in the body.
TEST(PagesDialogsDemoX11, DescribedDemoShowsOnTheXScreen)
{
    tarnello::test::TX11DemoSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    InstallScreenSkinSeams();
    std::unique_ptr<TCustomImageList> images;
    auto* demo = MakeDemo(nullptr, images);
    demo->SetBounds(40, 560, 640, 300);
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(liststest::SkinNewIni())) << skin.LastError();
    SkinDemo(demo, &skin);
    demo->Show();
    // A point in the tab row, in screen coordinates: 40 + 8 + 40 = 88 across and 560 + 8 + 8 = 576
    // down, plus whatever a window frame adds.
    const TPoint probe = demo->TopPages->ClientToScreen(TPoint(40, 8));
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    // WaitDrawn speaks for a single point only; the pause gives the rest of the window time to be
    // drawn before it is saved.
    x11.Settle(150);
    EXPECT_TRUE(x11.SaveWindow(demo, "pages-demo-x11.png"));
    OpenEachDialog(
        demo,
        [&](TCustomForm* f, const std::string& Name) {
            x11.Settle(150);
            EXPECT_TRUE(x11.SaveWindow(f, Name + ".png"));
        },
        "x11");
    // The skin is a local object and goes away at the end of the test, so the form and its dialogs
    // must let go of it first.
    SkinDemo(demo, nullptr);
    SetFormPictureFolder("");
    x11.Close(demo);
}

}  // namespace
