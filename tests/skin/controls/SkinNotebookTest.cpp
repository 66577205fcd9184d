// The notebook: page operations as a table (one page shown and PageIndex
// naming it after each), the page buttons' layout and clicks, the focus
// leaving a page that goes, and pages read from a description and written
// back.
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinNotebook.h"
#include "skin/core/SkinData.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Joins the captions in page order, so one string comparison checks the count, the order and the
// text of the pages together. No comma goes before the first caption, and a notebook without pages
// gives "".
std::string Captions(TspSkinNotebook* nb)
{
    std::string s;
    for (int i = 0; i < nb->PageCount(); ++i)
        s += (i ? "," : "") + nb->Pages()->Strings(i);
    return s;
}

// Exactly the page at PageIndex is visible (none while it is -1).
void ExpectOneShown(TspSkinNotebook* nb)
{
    // With PageIndex at -1 no i can match, so a page still visible fails the check. Without pages
    // the loop checks nothing, which is why the tests compare PageIndex separately.
    for (int i = 0; i < nb->PageCount(); ++i)
        EXPECT_EQ(nb->Page(i)->Visible(), i == nb->PageIndex()) << "page " << i;
}

// Gives each test a form of 400 by 300 pixels and one counter that a notebook from Notebook()
// feeds through OnPageChanged.
class SkinNotebookTest : public controlstest::TControlsTest {
protected:
    SkinNotebookTest() : TControlsTest(TRect(50, 50, 450, 350)) {}
    // Makes a notebook on Form holding exactly the given captions, with index shown. The order of
    // the steps matters: pages, then index, then event handler.
    TspSkinNotebook* Notebook(const std::vector<std::string>& captions, int index)
    {
        auto* nb = Make<TspSkinNotebook>(Form, 10, 10, 200, 200);
        // A new notebook already holds the page "Default"; without this it would stand before the
        // given captions and shift their indices.
        nb->Pages()->Clear();
        for (const std::string& c : captions)
            nb->Pages()->Add(c);
        // Adding a page shows it, so after the loop the last page is the shown one. The index can
        // only be chosen once the pages are there, since one outside them is ignored.
        nb->SetPageIndex(index);
        // Connected after the setup, so the page changes made above are not counted and Changes
        // holds what the test itself causes.
        nb->OnPageChanged = MakeEvent(this, &SkinNotebookTest::Changed);
        Application->ProcessMessages();
        return nb;
    }
    void Changed(TObject*) { ++Changes; }
    // Notebook() does not reset this. A test that makes several notebooks has to set it to 0
    // itself.
    int Changes = 0;
};

TEST_F(SkinNotebookTest, NewNotebookShowsItsDefaultPage)
{
    auto* nb = Make<TspSkinNotebook>(Form, 10, 10, 150, 150);
    EXPECT_EQ(Captions(nb), "Default");
    EXPECT_EQ(nb->PageIndex(), 0);
    EXPECT_EQ(nb->ActivePage(), "Default");
    // The notebook owns its pages, so they are destroyed with it and a test never frees a page
    // itself.
    EXPECT_EQ(nb->Page(0)->Owner(), nb);
    EXPECT_EQ(nb->Page(0)->Align(), alClient);
    ExpectOneShown(nb);
}

TEST_F(SkinNotebookTest, OperationsKeepOnePageShown)
{
    // One row: an operation applied to a notebook with pages A, B, C and B shown, followed by the
    // captions, index, active caption and number of events expected afterwards.
    struct TCase {
        const char* Name;
        std::function<void(TspSkinNotebook*)> Op;
        const char* Pages;
        int Index;
        const char* Active;
        int Changes;
    };
    // Move exchanges two pages and does not shift those between: Move(0, 2) turns A,B,C into
    // C,B,A, where a shift would give B,C,A. When B itself changes place, the index goes from 1 to
    // 2 but no event comes, because the same page stays shown. Deleting goes back to page 0 even
    // if another page was removed: Delete(2) leaves A,B and moves the index from 1 to 0 with one
    // event.
    const TCase cases[] = {
        {"add shows the new page", [](auto* nb) { nb->Pages()->Add("D"); }, "A,B,C,D", 3, "D", 1},
        {"insert before the shown page shows the new one", [](auto* nb) { nb->Pages()->Insert(0, "D"); }, "D,A,B,C",
         0, "D", 1},
        {"index outside the pages is ignored", [](auto* nb) { nb->SetPageIndex(5); }, "A,B,C", 1, "B", 0},
        {"negative index is ignored", [](auto* nb) { nb->SetPageIndex(-1); }, "A,B,C", 1, "B", 0},
        {"unchanged index raises no event", [](auto* nb) { nb->SetPageIndex(1); }, "A,B,C", 1, "B", 0},
        {"active page ignores letter case", [](auto* nb) { nb->SetActivePage("c"); }, "A,B,C", 2, "C", 1},
        {"unknown active page is ignored", [](auto* nb) { nb->SetActivePage("X"); }, "A,B,C", 1, "B", 0},
        {"move swaps the two pages", [](auto* nb) { nb->Pages()->Move(0, 2); }, "C,B,A", 1, "B", 0},
        {"move of the shown page follows it", [](auto* nb) { nb->Pages()->Move(1, 2); }, "A,C,B", 2, "B", 0},
        {"move onto the shown page follows it", [](auto* nb) { nb->Pages()->Move(2, 1); }, "A,C,B", 2, "B", 0},
        {"delete of the shown page shows page 0", [](auto* nb) { nb->Pages()->Delete(1); }, "A,C", 0, "A", 1},
        {"delete of another page shows page 0", [](auto* nb) { nb->Pages()->Delete(2); }, "A,B", 0, "A", 1},
        {"delete of the last page leaves none", [](auto* nb) {
             // Index 0 is valid each time because the remaining pages move down: A goes first,
             // then B, then C. The three deletes together raise a single event.
             nb->Pages()->Delete(0);
             nb->Pages()->Delete(0);
             nb->Pages()->Delete(0);
         },
         "", -1, "", 1},
        {"clear leaves no page shown", [](auto* nb) { nb->Pages()->Clear(); }, "", -1, "", 0},
        {"renaming keeps the page", [](auto* nb) { nb->Pages()->SetStrings(1, "b2"); }, "A,b2,C", 1, "b2", 0},
        {"assigned pages replace the old ones",
         [](auto* nb) {
             // The list is a local that is gone when the lambda returns, while the captions are
             // compared later, so the notebook has to keep its own copy. The two events fit the
             // rows above: clearing raises none and each added page raises one.
             TStringList s;
             s.Add("X");
             s.Add("Y");
             nb->SetPages(&s);
         },
         "X,Y", 1, "Y", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh notebook for each row keeps an operation from affecting the rows after it.
        auto* nb = Notebook({"A", "B", "C"}, 1);
        // The counter belongs to the fixture and still holds the previous row's events.
        Changes = 0;
        c.Op(nb);
        EXPECT_EQ(Captions(nb), c.Pages);
        EXPECT_EQ(nb->PageIndex(), c.Index);
        EXPECT_EQ(nb->ActivePage(), c.Active);
        EXPECT_EQ(Changes, c.Changes);
        ExpectOneShown(nb);
        // Form lives on through the loop, so without this the notebooks of earlier rows would pile
        // up on it at the same place.
        nb->Free();
    }
}

TEST_F(SkinNotebookTest, BadIndicesOfThePageListRaise)
{
    auto* nb = Notebook({"A", "B"}, 0);
    // With two pages, 2 is the first index Delete must refuse. Insert accepts one more, since
    // inserting at 2 appends, so its first bad index is 3. These calls raise, unlike SetPageIndex,
    // which ignores an index outside the pages, and they must leave the list as it was.
    EXPECT_THROW(nb->Pages()->Delete(2), Exception);
    EXPECT_THROW(nb->Pages()->Insert(3, "X"), Exception);
    EXPECT_THROW(nb->Pages()->Move(0, -1), Exception);
    EXPECT_EQ(Captions(nb), "A,B");
    ExpectOneShown(nb);
}

TEST_F(SkinNotebookTest, ButtonsStackAroundTheShownPage)
{
    // Buttons up to and including the shown page's stack at the top, the later ones at the bottom.
    // With B shown, A and B go to the top and C to the bottom.
    auto* nb = Notebook({"A", "B", "C"}, 1);
    nb->SetButtonsMode(true);
    Application->ProcessMessages();
    // b is read again after the click below, so the button objects have to survive a page change
    // and be realigned rather than made anew.
    const auto& b = nb->Buttons();
    ASSERT_EQ(b.size(), 3u);
    const TRect area = nb->GetSkinClientRect();
    EXPECT_EQ(b[0]->Align(), alTop);
    EXPECT_EQ(b[1]->Align(), alTop);
    EXPECT_EQ(b[2]->Align(), alBottom);
    // A button without a skin is 25 pixels high: A starts at area.top, B at area.top + 25, and the
    // page follows at area.top + 50.
    EXPECT_EQ(b[0]->Top(), area.top);
    EXPECT_EQ(b[1]->Top(), area.top + 25);
    EXPECT_EQ(b[2]->Top() + b[2]->Height(), area.bottom);
    EXPECT_EQ(b[1]->Caption(), "B");
    // The shown page fills the space between the buttons.
    EXPECT_EQ(nb->Page(1)->Top(), area.top + 50);
    EXPECT_EQ(nb->Page(1)->Top() + nb->Page(1)->Height(), b[2]->Top());

    // A click on C's button shows C and moves the button up under B's.
    const TPoint p = b[2]->ClientToScreen(TPoint(b[2]->Width() / 2, 10));
    // The headless mouse works in screen coordinates, hence the conversion above. The click is
    // handled fully only after the messages have been processed, so the checks come after that.
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown();
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(nb->PageIndex(), 2);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(b[2]->Align(), alTop);
    // All three buttons are now at the top and take 3 * 25 = 75 pixels. With none left at the
    // bottom, the page reaches down to area.bottom.
    EXPECT_EQ(b[2]->Top(), area.top + 50);
    EXPECT_EQ(nb->Page(2)->Top(), area.top + 75);
    EXPECT_EQ(nb->Page(2)->Top() + nb->Page(2)->Height(), area.bottom);
    ExpectOneShown(nb);

    // Renaming reaches the button; buttons mode off takes the buttons away.
    nb->Pages()->SetStrings(0, "First");
    EXPECT_EQ(nb->Buttons()[0]->Caption(), "First");
    nb->Pages()->Clear();
    // Clearing the pages removes their buttons but leaves buttons mode on, so the page added next
    // gets a button without another call.
    EXPECT_TRUE(nb->Buttons().empty());
    nb->Pages()->Add("Z");
    ASSERT_EQ(nb->Buttons().size(), 1u);
    nb->SetButtonsMode(false);
    EXPECT_TRUE(nb->Buttons().empty());
    // The one child left is page Z: its button is no longer a child of the notebook at all, not
    // merely hidden.
    EXPECT_EQ(nb->ControlCount(), 1);
}

TEST_F(SkinNotebookTest, SkinnedButtonsStackWithTheSkinsHeight)
{
    // A local of this test, whereas Form belongs to the fixture and outlives the body. The
    // notebook is therefore freed at the end, while the skin still exists.
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(controlstest::SkinNewIni())) << skin.LastError();
    auto* nb = Notebook({"A", "B", "C"}, 0);
    nb->SetSkinData(&skin);
    nb->SetButtonsMode(true);
    Application->ProcessMessages();
    const auto& b = nb->Buttons();
    ASSERT_EQ(b.size(), 3u);
    const TRect area = nb->GetSkinClientRect();
    // The height comes from the skin, so the checks below compare the buttons with each other and
    // with the client area instead of using the fixed 25.
    for (auto* button : b) {
        EXPECT_EQ(button->SkinData(), &skin);
        EXPECT_GT(button->Height(), 0);
        EXPECT_EQ(button->Width(), area.right - area.left);
    }
    EXPECT_EQ(b[0]->Top(), area.top);
    // Page A is shown, so B and C both sit at the bottom in page order: B above C, with C ending
    // at area.bottom.
    EXPECT_EQ(b[1]->Top() + b[1]->Height() + b[2]->Height(), area.bottom);
    EXPECT_EQ(b[2]->Top(), b[1]->Top() + b[1]->Height());
    EXPECT_EQ(nb->Page(0)->Top(), b[0]->Top() + b[0]->Height());
    EXPECT_EQ(nb->Page(0)->Top() + nb->Page(0)->Height(), b[1]->Top());
    // The lower-case name still finds B. Its button leaves the bottom group and comes to stand
    // directly under A's.
    nb->SetActivePage("b");
    EXPECT_EQ(nb->Page(1)->SkinData(), &skin);
    EXPECT_EQ(b[1]->Top(), b[0]->Top() + b[0]->Height());
    ExpectOneShown(nb);
    nb->Free();
}

TEST_F(SkinNotebookTest, FocusMovesToTheFirstControlOfTheNewPage)
{
    auto* nb = Notebook({"A", "B"}, 0);
    auto* onA = Make<TspSkinButton>(nb->Page(0), 5, 5, 80, 25);
    auto* onB = Make<TspSkinButton>(nb->Page(1), 5, 5, 80, 25);
    Application->ProcessMessages();
    // The focus must really be on page A first; otherwise the page change would have no focus to
    // move and the checks after it would prove nothing.
    onA->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(Form->ActiveControl(), onA);
    nb->SetPageIndex(1);
    Application->ProcessMessages();
    EXPECT_EQ(Form->ActiveControl(), onB);
    // Checks the window that has the focus as well as the form's own record of its active control,
    // as the two are kept separately.
    EXPECT_EQ(GetFocus(), onB->Handle());
}

TEST_F(SkinNotebookTest, ShowingAPageControlSelectsIt)
{
    auto* nb = Notebook({"A", "B"}, 0);
    // Page B is hidden at this point. Asking for it by control instead of by index has to go
    // through the same page change, hiding A.
    nb->ShowControl(nb->Page(1));
    EXPECT_EQ(nb->PageIndex(), 1);
    ExpectOneShown(nb);
}

TEST(SkinNotebookDescriptions, PagesReadAndWrittenBackEqual)
{
    // The reader creates the nested pages and buttons from their class names, so the classes have
    // to be registered before any description is read.
    RegisterSkinControlsClasses();
    // PageIndex comes before the pages it refers to, so the value 1 has to be held until both
    // pages have been read.
    const char* text =
        "object N: TspSkinNotebook\n"
        "  PageIndex = 1\n"
        "  ButtonsMode = True\n"
        "  object TspSkinPage\n"
        "    Caption = 'One'\n"
        "    object TspSkinButton\n"
        "      Caption = 'Go'\n"
        "    end\n"
        "  end\n"
        "  object TspSkinPage\n"
        "    Caption = 'Two'\n"
        "    ImageIndex = 3\n"
        "  end\n"
        "end\n";
    TspSkinNotebook a(nullptr);
    ReadComponentText(&a, text);
    // The notebook was created with its "Default" page, which must give way to the pages of the
    // description.
    EXPECT_EQ(Captions(&a), "One,Two");
    EXPECT_EQ(a.PageIndex(), 1);
    EXPECT_EQ(a.ActivePage(), "Two");
    EXPECT_EQ(a.Page(1)->ImageIndex(), 3);
    EXPECT_EQ(a.Page(0)->Owner(), &a);
    ASSERT_EQ(a.Page(0)->ControlCount(), 1);
    EXPECT_EQ(a.Page(0)->Controls(0)->Caption(), "Go");
    EXPECT_EQ(a.Buttons().size(), 2u);
    ExpectOneShown(&a);

    const std::string written = WriteComponentText(&a);
    EXPECT_NE(written.find("object TspSkinPage"), std::string::npos) << written;
    // The pages are written as nested objects, with their captions and controls. A list of
    // captions under Pages as well would store them twice.
    EXPECT_EQ(written.find("Pages"), std::string::npos) << written;
    TspSkinNotebook b(nullptr);
    ReadComponentText(&b, written);
    EXPECT_EQ(Captions(&b), "One,Two");
    EXPECT_EQ(b.PageIndex(), 1);
    EXPECT_EQ(WriteComponentText(&b), written);
}

// Every page, the first one too (whose index the description leaves out as
// the default), is shown again after the notebook is written and read back.
TEST(SkinNotebookDescriptions, EveryShownPageSurvivesAWriteAndRead)
{
    RegisterSkinControlsClasses();
    for (int shown : {0, 1, 2}) {
        SCOPED_TRACE(shown);
        TspSkinNotebook a(nullptr);
        // Removes the "Default" page, so that the indices 0 to 2 mean One, Two and Three.
        a.Pages()->Clear();
        for (const char* c : {"One", "Two", "Three"})
            a.Pages()->Add(c);
        a.SetPageIndex(shown);
        const std::string written = WriteComponentText(&a);
        // The left side is true when the index was left out. That is expected for page 0 alone;
        // for 1 and 2 the text has to name it.
        EXPECT_EQ(written.find("PageIndex") == std::string::npos, shown == 0) << written;
        TspSkinNotebook b(nullptr);
        ReadComponentText(&b, written);
        EXPECT_EQ(Captions(&b), "One,Two,Three");
        EXPECT_EQ(b.PageIndex(), shown);
        EXPECT_EQ(b.ActivePage(), a.ActivePage());
        ExpectOneShown(&b);
        EXPECT_EQ(WriteComponentText(&b), written);
    }
    // A description that names no index shows its first page.
    TspSkinNotebook c(nullptr);
    ReadComponentText(&c, "object N: TspSkinNotebook\n  object TspSkinPage\n    Caption = 'Only'\n  end\nend\n");
    EXPECT_EQ(c.PageIndex(), 0);
    EXPECT_EQ(c.ActivePage(), "Only");
    ExpectOneShown(&c);
}

TEST(SkinNotebookDescriptions, StoredIndexOutsideThePagesShowsNone)
{
    RegisterSkinControlsClasses();
    TspSkinNotebook a(nullptr);
    // Reading an index that fits no page gives -1; it is not limited to the last page. This
    // differs from SetPageIndex, which keeps the page already shown.
    ReadComponentText(&a,
                      "object N: TspSkinNotebook\n  PageIndex = 7\n"
                      "  object TspSkinPage\n    Caption = 'One'\n  end\nend\n");
    EXPECT_EQ(Captions(&a), "One");
    EXPECT_EQ(a.PageIndex(), -1);
    EXPECT_EQ(a.ActivePage(), "");
    ExpectOneShown(&a);
    // The notebook remains usable from this state: a valid index shows the page as usual.
    a.SetPageIndex(0);
    EXPECT_EQ(a.ActivePage(), "One");
}

}  // namespace
