// The published rows of the combo boxes and file controls, set by stored
// descriptions: each case reads a form holding one control, shows it, checks
// the value and its effect, then writes the form, reads the text into a new
// form and checks again (the row survives a write and read).
#include "ListsTestSupport.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/shell/Volumes.h"
#include "skin/lists/SkinComboBox.h"
#include "skin/lists/SkinFileCtrls.h"
#include "skin/lists/SkinFontCombos.h"
#include "skin/lists/SkinLists.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The reader fills C with the child that a description calls C, and a row such as
// OnListBoxDrawItem = DrawItem is bound to the handler published here.
class TRowsForm : public TForm {
public:
    using TForm::TForm;
    TWinControl* C = nullptr;
    // Counted for each form, so the form read back in the second round starts again from 0.
    int Drawn = 0;
    void DrawItem(TObject*, TCanvas*, int, int, int, TRect, TOwnerDrawState) { ++Drawn; }

    PUBLISHED(TRowsForm, TForm)
    {
        // Both names are part of the test texts: "object C:" and "= DrawItem" find their targets
        // by these strings, so a rename here has to be made there too.
        P.Member("C", &TRowsForm::C);
        P.Handler("DrawItem", &TRowsForm::DrawItem);
    }
};

// Gives each case a folder with known files and a mount table of known order, so that volume and
// file rows can be checked by exact path and index.
class ComboFileRowsTest : public liststest::ListsTest {
protected:
    void SetUp() override
    {
        liststest::ListsTest::SetUp();
        // The descriptions name their classes as text, so the control classes and the form's own
        // class are registered before anything is read.
        RegisterSkinListsClasses();
        RegisterClasses<TRowsForm>();
        Root = FTmp.path();
        // Makes vol and Movies in one call. It has to come before the files below, as opening a
        // stream makes no folder.
        fs::create_directories(Root + "/vol/Movies");
        for (const char* f : {"a.mp4", "b.mp4", "c.avi"})
            std::ofstream(Root + "/vol/" + f) << "x";
        // Device, mount point, file system and options, one volume a line. The order matters: the
        // volume box cases expect / at index 0, vol at 1 and /mnt/cd at 2. The stream is a
        // temporary, closed at the end of the statement, so the table is complete on disk before
        // its path is handed over.
        std::ofstream(FTmp.file("mounts")) << "/dev/sda1 / ext4 rw 0 0\n"
                                           << "/dev/sdb1 " << Root << "/vol ext4 rw 0 0\n"
                                           << "/dev/sr0 /mnt/cd iso9660 ro 0 0\n";
        SetMountTableFile(FTmp.file("mounts"));
    }
    void TearDown() override
    {
        liststest::ListsTest::TearDown();
        SetMountTableFile("");
    }

    // Reads a description into a new form, shows it and handles the waiting messages, so that
    // checks meet a control on a visible form. The caller deletes the form; an exception from the
    // reader passes through to the caller.
    TRowsForm* Read(const std::string& Text)
    {
        auto* f = new TRowsForm(Owner);
        ReadComponentText(f, Text);
        f->Show();
        HeadlessProcessMessages();
        return f;
    }

    tarnello::test::TempDir FTmp;
    // The temporary folder's path. It goes into the mount table and into the descriptions alike,
    // which is what lets a check compare Drive with vol exactly.
    std::string Root;
};

// One description and its check. Rows holds the lines for the control without indent, each ended
// by a newline. Check runs twice, on the form first read and on the one read back, so it must not
// count on being the first call.
struct TRowCase {
    const char* Class;
    std::string Rows;
    std::function<void(TWinControl*, TRowsForm*)> Check;
};

template <class T>
T* As(TWinControl* C)
{
    // A wrong class is recorded as a failure at this point. It is EXPECT because the fatal ASSERT
    // form cannot be used in a function that returns a value.
    auto* t = dynamic_cast<T*>(C);
    EXPECT_NE(t, nullptr);
    return t;
}

// The drop-down as the box opens it.
TspPopupListBox* Opened(TspSkinCustomComboBox* C)
{
    // The size box lists the sizes of a family once it is told one.
    if (auto* s = dynamic_cast<TspSkinFontSizeComboBox*>(C); s && s->Items()->Count() == 0)
        s->SetFontName("DejaVu Sans");
    // The messages are handled before the popup is asked whether it is visible. The box stays open
    // for the caller, who closes it with CloseUp(false).
    C->DropDown();
    HeadlessProcessMessages();
    EXPECT_TRUE(C->IsPopupVisible());
    return C->FListBox;
}

// Drop-down rows every published combo box carries; each checks its value
// and its effect on the drop-down.
std::vector<TRowCase> ListBoxRowCases(const char* Class, const std::string& Setup)
{
    using C = TspSkinCustomComboBox;
    // Setup comes before the row under test, so a plain box already has its items when that row is
    // read.
    return {
        {Class, Setup + "ListBoxWidth = 260\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<C>(w);
             EXPECT_EQ(c->ListBoxWidth(), 260);
             // The stored width alone would not prove the effect, so the opened drop-down is
             // measured as well.
             EXPECT_EQ(Opened(c)->Width(), 260);
             c->CloseUp(false);
         }},
        {Class, Setup + "ListBoxCaption = 'Pick one'\nListBoxCaptionMode = True\nListBoxCaptionAlignment = taCenter\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<C>(w);
             EXPECT_EQ(c->FListBox->Caption(), "Pick one");
             EXPECT_TRUE(c->FListBox->CaptionMode());
             EXPECT_EQ(c->FListBox->Alignment(), taCenter);
         }},
        {Class, Setup + "ListBoxAlphaBlend = True\nListBoxAlphaBlendValue = 150\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<C>(w);
             auto* l = Opened(c);
             // Looked at while the drop-down is open, as the values are those the popup itself
             // holds.
             EXPECT_TRUE(l->FOldAlphaBlend);
             EXPECT_EQ(l->FOldAlphaBlendValue, 150);
             c->CloseUp(false);
         }},
        {Class, Setup + "ListBoxAlphaBlendAnimation = True\n",
         [](TWinControl* w, TRowsForm*) { EXPECT_TRUE(As<C>(w)->ListBoxAlphaBlendAnimation()); }},
        {Class,
         Setup + "ListBoxUseSkinFont = False\nListBoxUseSkinItemHeight = False\nListBoxDefaultItemHeight = 27\n"
                 "ListBoxDefaultFont.Name = 'DejaVu Serif'\nListBoxDefaultCaptionFont.Style = [fsBold]\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<C>(w);
             EXPECT_FALSE(c->FListBox->UseSkinFont());
             EXPECT_FALSE(c->FListBox->UseSkinItemHeight());
             EXPECT_EQ(c->FListBox->DefaultItemHeight(), 27);
             EXPECT_EQ(c->FListBox->DefaultFont()->Name(), "DejaVu Serif");
             EXPECT_TRUE(c->FListBox->DefaultCaptionFont()->Style().Contains(fsBold));
         }},
        // Given to the inner edit, also when the edit is made first.
        {Class, Setup + "Style = spcbEditStyle\nHideSelection = False\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<C>(w);
             // ASSERT leaves only this lambda, which is enough to keep the lines below from using
             // a missing edit.
             ASSERT_NE(c->FEdit, nullptr);
             EXPECT_FALSE(c->HideSelection());
             EXPECT_FALSE(c->FEdit->HideSelection());
         }},
    };
}

// Five box classes with six shared cases each give 30, and the 14 of their own below make 44. Each
// is checked twice, before and after the write and read.
TEST_F(ComboFileRowsTest, DescriptionsSetEveryPublishedRow)
{
    // The same text as the second mount point in the table, and captured by value in the checks
    // that need it.
    const std::string vol = Root + "/vol";
    std::vector<TRowCase> cases;
    // The comparison is made with a std::string so that it goes by content and not by pointer.
    // Only the plain box is given items here; the size box gets its own in Opened.
    for (const char* cls : {"TspSkinFontComboBox", "TspSkinFontSizeComboBox", "TspSkinDriveComboBox",
                            "TspSkinFilterComboBox", "TspSkinComboBox"})
        for (TRowCase& c : ListBoxRowCases(cls, cls == std::string("TspSkinComboBox")
                                                    ? "Items.Strings = (\n'One'\n'Two')\n"
                                                    : std::string()))
            cases.push_back(std::move(c));
    const std::vector<TRowCase> own = {
        // The name box: its place in the list, the list's order, TrueType only.
        {"TspSkinFontComboBox", "ItemIndex = 2\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFontComboBox>(w);
             EXPECT_EQ(c->ItemIndex(), 2);
             // Compared with the list's own entry and not with a fixed name, since the fonts
             // depend on the machine.
             EXPECT_EQ(c->FontName(), c->Items()->Get(2));
         }},
        {"TspSkinFontComboBox", "Sorted = False\n",
         [](TWinControl* w, TRowsForm*) { EXPECT_FALSE(As<TspSkinFontComboBox>(w)->Sorted()); }},
        {"TspSkinFontComboBox", "TrueTypeOnly = True\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFontComboBox>(w);
             EXPECT_TRUE(c->TrueTypeOnly());
             EXPECT_TRUE(c->Options().Contains(foTrueTypeOnly));
             // Without this an empty list would pass the loop below with nothing checked.
             ASSERT_GT(c->Items()->Count(), 0);
             // The object slot of an item carries the font type bits as a number, not a pointer to
             // an object.
             for (int i = 0; i < c->Items()->Count(); ++i)
                 EXPECT_TRUE(reinterpret_cast<std::uintptr_t>(c->Items()->Objects(i)) & TRUETYPE_FONTTYPE)
                     << c->Items()->Get(i);
         }},
        // The size box: the place a description gave, once a family fills it.
        {"TspSkinFontSizeComboBox", "Sorted = True\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFontSizeComboBox>(w);
             EXPECT_TRUE(c->Sorted());
             c->SetFontName("DejaVu Sans");
             ASSERT_EQ(c->Items()->Count(), 16);
             // Text order compares character by character, so 10 comes before a size such as 8.
             EXPECT_EQ(c->Items()->Get(0), "10");  // in text order
         }},
        {"TspSkinFontSizeComboBox", "ItemIndex = 4\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFontSizeComboBox>(w);
             // The index was read while the list was still empty. It has to be kept until the
             // family fills the list, where place 4 is size 12.
             c->SetFontName("DejaVu Sans");
             EXPECT_EQ(c->ItemIndex(), 4);
             EXPECT_EQ(c->SizeValue(), 12);
         }},
        {"TspSkinFontSizeComboBox", "AlphaBlend = True\nAlphaBlendValue = 90\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFontSizeComboBox>(w);
             EXPECT_TRUE(c->AlphaBlend());
             EXPECT_EQ(c->AlphaBlendValue(), 90);
         }},
        // The volume box: by mount point, or by place.
        {"TspSkinDriveComboBox", "Drive = '/mnt/cd'\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinDriveComboBox>(w);
             EXPECT_EQ(c->Drive(), "/mnt/cd");
             // The third line of the mount table, counted from 0.
             EXPECT_EQ(c->ItemIndex(), 2);
         }},
        {"TspSkinDriveComboBox", "ItemIndex = 1\n",
         [vol](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinDriveComboBox>(w);
             EXPECT_EQ(c->ItemIndex(), 1);
             EXPECT_EQ(c->Drive(), vol);
         }},
        // The filter box keeps the chosen filter.
        {"TspSkinFilterComboBox", "Filter = 'Video|*.mp4|Audio|*.mp3'\nItemIndex = 1\nSorted = False\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFilterComboBox>(w);
             EXPECT_EQ(c->ItemIndex(), 1);
             // The filter is pairs of name and mask, so index 1 is the second pair, Audio with
             // *.mp3.
             EXPECT_EQ(c->Mask(), "*.mp3");
             EXPECT_FALSE(c->Sorted());
         }},
        // The file list: a file of a folder, or a volume's root.
        {"TspSkinFileListBox", "Directory = '" + vol + "'\nFileName = '" + vol + "/b.mp4'\n",
         [vol](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFileListBox>(w);
             EXPECT_EQ(c->Directory(), vol);
             EXPECT_EQ(c->Mask(), "*.*");
             // The index is only required to exist; the file is then checked by name, so the case
             // does not depend on the list's order.
             ASSERT_NE(c->ItemIndex(), -1);
             EXPECT_EQ(c->Items()->Get(c->ItemIndex()), "b.mp4");
             EXPECT_EQ(c->FileName(), vol + "/b.mp4");
         }},
        {"TspSkinFileListBox", "Directory = '" + vol + "/Movies'\nDrive = '/'\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinFileListBox>(w);
             EXPECT_EQ(c->Drive(), "/");
             // Drive stands after Directory in the description, and choosing the volume moves the
             // list from Movies to that volume's root.
             EXPECT_EQ(c->Directory(), "/");
         }},
        // The folder list draws its own items: written without that binding.
        {"TspSkinDirectoryListBox", "Directory = '" + vol + "/Movies'\n",
         [vol](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinDirectoryListBox>(w);
             EXPECT_EQ(c->Directory(), vol + "/Movies");
             // The description names no handler, so the binding found here is the control's own,
             // also after reading back.
             EXPECT_TRUE(c->OnDrawItem);
         }},
        // The plain box: its text, and the drop-down's item drawing.
        {"TspSkinComboBox", "Style = spcbEditStyle\nText = 'Custom size'\nTabStop = False\n",
         [](TWinControl* w, TRowsForm*) {
             auto* c = As<TspSkinComboBox>(w);
             EXPECT_EQ(c->Text(), "Custom size");
             EXPECT_FALSE(c->TabStop());
             ASSERT_NE(c->FEdit, nullptr);
             EXPECT_EQ(c->FEdit->Text(), "Custom size");
         }},
        {"TspSkinComboBox", "Items.Strings = (\n'One'\n'Two')\nOnListBoxDrawItem = DrawItem\n",
         [](TWinControl* w, TRowsForm* f) {
             auto* c = As<TspSkinComboBox>(w);
             // Taken before opening, so that only drawing caused by the drop-down counts.
             const int before = f->Drawn;
             Opened(c);
             c->FListBox->Repaint();
             HeadlessProcessMessages();
             EXPECT_GT(f->Drawn, before);
             c->CloseUp(false);
         }},
    };
    cases.insert(cases.end(), own.begin(), own.end());

    for (const TRowCase& k : cases) {
        SCOPED_TRACE(std::string(k.Class) + "\n" + k.Rows);
        std::string rows;
        // Indents each row to the depth of the control's properties. "ItemIndex = 2" has its
        // newline at 13, so at becomes 14, the size, and the loop ends. Each Rows text must end in
        // a newline: without one, find gives npos, end + 1 wraps to 0 and the loop never ends.
        for (size_t at = 0; at < k.Rows.size();) {
            const size_t end = k.Rows.find('\n', at);
            rows += "    " + k.Rows.substr(at, end - at) + "\n";
            at = end + 1;
        }
        const std::string text = "object F: TRowsForm\n  Width = 500\n  Height = 300\n  object C: " +
                                 std::string(k.Class) + "\n    Left = 10\n    Top = 10\n    Width = 200\n" + rows +
                                 "  end\nend\n";
        TRowsForm* a = nullptr;
        // A description that cannot be read fails its own case and the loop goes on to the next.
        try {
            a = Read(text);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_NE(a->C, nullptr);
        k.Check(a->C, a);
        // Written after the check, so the text also holds what the check changed, such as the
        // family it gave a size box.
        const std::string written = WriteComponentText(a);
        // The first form is gone before the second is read, so the second can get its values only
        // from the text.
        delete a;
        TRowsForm* b = Read(written);
        k.Check(b->C, b);
        // Writing the second form must give the same text again. This also catches a row outside
        // the check that is lost or altered on the way.
        EXPECT_EQ(WriteComponentText(b), written);
        delete b;
    }
}

// A new box writes none of these rows: their stream defaults are the
// values a box is made with.
TEST_F(ComboFileRowsTest, DefaultsAreNotWritten)
{
    // For each class, the names of rows that must be missing from the text of an untouched box.
    const std::vector<std::pair<const char*, std::vector<const char*>>> cases = {
        {"TspSkinComboBox", {"TabStop", "Text", "ItemIndex", "Sorted", "ListBoxWidth", "HideSelection"}},
        {"TspSkinFontComboBox", {"Sorted", "ItemIndex", "ListBoxWidth", "ListBoxDefaultItemHeight", "HideSelection",
                                 "TrueTypeOnly"}},
        {"TspSkinFontSizeComboBox", {"Sorted", "ItemIndex", "ListBoxUseSkinFont", "ListBoxAlphaBlend", "HideSelection"}},
    };
    for (const auto& [cls, rows] : cases) {
        auto* f = Read("object F: TRowsForm\n  object C: " + std::string(cls) + "\n  end\nend\n");
        const std::string written = WriteComponentText(f);
        // The newline and four spaces tie the search to the start of a line at the control's
        // depth, so a name inside a value or a row of the form itself does not match. A longer row
        // name with the same beginning would match.
        for (const char* row : rows)
            EXPECT_EQ(written.find(std::string("\n    ") + row), std::string::npos) << cls << ": " << row << "\n"
                                                                                   << written;
        delete f;
    }
}

}  // namespace
