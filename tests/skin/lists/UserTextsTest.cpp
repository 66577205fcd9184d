// A user's text (a file or folder name, a message about one) is shown as
// written by the dialogs' labels and the views' items: an "&" in it stays an
// "&" and marks no shortcut. A word of bytes that are not UTF-8 (a name
// written in another encoding) breaks where it reaches a label's edge.
// Pictures: user-text-<dialog>-<language>.png.
#include "DialogsTestSupport.h"
#include "ShellTestSupport.h"
#include "UserTextSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/FrameObjects.h"
#include "skin/lists/OpenDialog.h"
#include "skin/lists/SelectDirDialog.h"
#include "skin/lists/ShellPropertiesDialog.h"
#include "skin/lists/SkinFileCtrls.h"
#include "skin/lists/SkinInputDialog.h"
#include "skin/lists/SkinMessage.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using liststest::TListsTest;
using liststest::TModalDriver;
using shelltest::TShellHome;

namespace {

const std::string kSalt = "Salt & Pepper.mp4";

class UserTextsTest : public TListsTest {
protected:
    // The label of F whose caption holds Part.
    static TspSkinStdLabel* LabelWith(TCustomForm* F, const std::string& Part)
    {
        for (int i = 0; i < F->ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TspSkinStdLabel*>(F->Components(i)))
                if (l->Caption().find(Part) != std::string::npos)
                    return l;
        return nullptr;
    }
    // The modal form whose caption begins with Prefix.
    static TCustomForm* FormCalled(const std::string& Prefix)
    {
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f->Visible() && f->Caption().rfind(Prefix, 0) == 0)
                return f;
        }
        return nullptr;
    }
    // The label's width as laid out and as written, or a failure.
    struct TWidths {
        int Shown = -1;
        int Written = -2;
    };
    static TWidths WidthsOf(TspSkinStdLabel* L)
    {
        if (!L)
            return {};
        return {usertext::LaidOutWidth(L), usertext::AsWrittenWidth(L)};
    }
    // The columns of the screen area R (client coordinates of C) whose
    // pixels differ from the area's top-left one: left and right ink.
    static std::pair<int, int> InkOnScreen(TWinControl* C, TRect R)
    {
        HeadlessBackend().BringUpToDate();
        const TPoint o = C->ClientToScreen(TPoint(R.left, R.top));
        TBitmap shot;
        shot.SetPixelFormat(pf24bit);
        shot.SetSize(R.right - R.left, R.bottom - R.top);
        HDC screen = GetDC(nullptr);
        BitBlt(shot.Canvas()->Handle(), 0, 0, shot.Width(), shot.Height(), screen, o.x, o.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        return Ink(shot);
    }
    static std::pair<int, int> Ink(TBitmap& B)
    {
        const TColor back = B.Canvas()->Pixels(0, 0);
        int left = -1, right = -1;
        for (int x = 0; x < B.Width(); ++x)
            for (int y = 0; y < B.Height(); ++y)
                if (B.Canvas()->Pixels(x, y) != back) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        return {left, right};
    }
    // The ink of Text written plainly (never a shortcut) in Font.
    static std::pair<int, int> InkOfText(TFont* Font, const std::string& Text)
    {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(600, 60);
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect(0, 0, 600, 60));
        b.Canvas()->Font()->Assign(Font);
        b.Canvas()->Brush()->SetStyle(bsClear);
        b.Canvas()->TextOut(4, 4, Text);
        return Ink(b);
    }
    // The width Label's text takes, laid out at the label's own width: more
    // than the label when a word of it runs past the edge and is cut off.
    static int TextWidthAtItsWidth(TspSkinStdLabel* Label)
    {
        int width = Label->Width(), height = 0;
        Label->CanAutoSize(width, height);
        return width;
    }
    // In the open dialog F, selects the item of the list whose shown name
    // Pick takes (the name into Picked, if given) and asks for its properties
    // with Alt+Enter: the properties window's modal loop runs from here.
    static void PropertiesOfItem(TCustomForm* F, const std::function<bool(const std::string&)>& Pick,
                                 std::string* Picked = nullptr)
    {
        auto* d = dynamic_cast<TspOpenDlgForm*>(F);
        d->FileListView->ClearSelection();
        for (int i = 0; i < d->FileListView->FolderCount(); ++i)
            if (Pick(d->FileListView->FolderAt(i)->DisplayName())) {
                if (Picked)
                    *Picked = d->FileListView->FolderAt(i)->DisplayName();
                d->FileListView->Items()->Item(i)->SetSelected(true);
            }
        d->FileListView->SetFocus();
        HeadlessKeyDown(VK_MENU);
        HeadlessKeyPress(VK_RETURN);
        HeadlessKeyUp(VK_MENU);
        Pump();
    }
    TShellHome H;
};

// Each window and dialog of the library that shows a user's text in a
// label, reached by its own calls; the label lays the text out as wide as
// it is written, "&" and all.
TEST_F(UserTextsTest, ALabelShowsAnAmpersandInAUsersTextAsWritten)
{
    H.File(kSalt, 5000);
    std::filesystem::create_directories(H.Home + "/Salt & Pepper");
    struct TCase {
        const char* Name;
        std::function<TWidths()> Run;
    };
    const std::vector<TCase> cases = {
        {"properties from the open dialog's list (Alt+Enter)",
         [&] {
             auto* dialog = new TspSkinOpenDialog(Owner);
             dialog->InitialDir = H.Home;
             TWidths name;
             TModalDriver driver(
                 {[&](TCustomForm* f) { PropertiesOfItem(f, [](const std::string& N) { return N == kSalt; }); },
                  [&](TCustomForm*) {
                      TCustomForm* p = FormCalled("Properties");
                      if (!p)
                          return ADD_FAILURE() << "no properties window", void();
                      EXPECT_EQ(p->Caption(), "Properties - " + kSalt);
                      name = WidthsOf(LabelWith(p, kSalt));
                      Shot(p, "user-text-properties-ampersand");
                      p->SetModalResult(mrOk);
                  },
                  [&](TCustomForm* f) { f->Close(); }});
             dialog->Execute();
             EXPECT_EQ(driver.Done(), 3u);
             return name;
         }},
        {"message box",
         [&] {
             auto* box = new TspSkinMessage(Owner);
             TWidths w;
             TModalDriver driver({[&](TCustomForm* f) {
                 w = WidthsOf(LabelWith(f, kSalt));
                 f->SetModalResult(mrOk);
             }});
             box->MessageDlg("\"" + kSalt + "\" cannot be read.", mtError, TMsgDlgButtons{mbOK}, 0);
             return w;
         }},
        {"input box prompt",
         [&] {
             auto* input = new TspSkinInputDialog(Owner);
             TWidths w;
             TModalDriver driver({[&](TCustomForm* f) {
                 w = WidthsOf(LabelWith(f, kSalt));
                 Shot(f, "user-text-input-ampersand");
                 f->SetModalResult(mrCancel);
             }});
             std::string value = kSalt;
             input->InputQuery("Rename", "New name of " + kSalt + ":", value);
             return w;
         }},
        {"folder label of the directory list",
         [&] {
             auto* form = new TForm(Owner);
             form->SetBounds(0, 0, 500, 300);
             form->Show();
             auto* list = new TspSkinDirectoryListBox(form);
             list->SetParent(form);
             list->SetBounds(10, 30, 400, 200);
             auto* label = new TspSkinStdLabel(form);
             label->SetParent(form);
             Pump();
             list->SetDirLabel(label);
             list->SetDirectory(H.Home + "/Salt & Pepper");
             EXPECT_NE(label->Caption().find("Salt & Pepper"), std::string::npos);
             return WidthsOf(label);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TWidths w = c.Run();
        EXPECT_GT(w.Shown, 0);
        EXPECT_EQ(w.Shown, w.Written);
    }
}

// The views' items: a file name in the open dialog's list and a folder in
// the select-folder dialog's tree, skinned (the skin draws the items), are
// as wide on the screen as the name written plainly in the view's font.
TEST_F(UserTextsTest, AViewsItemShowsAnAmpersandAsWritten)
{
    H.File(kSalt, 5000);
    std::filesystem::create_directories(H.Home + "/Salt & Pepper/inner");
    TspSkinData* skin = LoadSkinNew();
    std::pair<int, int> listInk{-1, -1}, listWritten{0, 0};
    auto* open = new TspSkinOpenDialog(Owner);
    open->SetSkinData(skin);
    open->SetCtrlSkinData(skin);
    open->InitialDir = H.Home;
    TModalDriver driver({[&](TCustomForm* f) {
        auto* d = dynamic_cast<TspOpenDlgForm*>(f);
        d->FileListView->ClearSelection();
        for (int i = 0; i < d->FileListView->FolderCount(); ++i)
            if (d->FileListView->FolderAt(i)->DisplayName() == kSalt) {
                const TRect r = d->FileListView->Items()->Item(i)->DisplayRect(drLabel);
                listWritten = InkOfText(d->FileListView->Font(), kSalt);
                listInk = InkOnScreen(d->FileListView, TRect(r.left, r.top, r.left + 300, r.bottom));
            }
        Shot(f, "user-text-open-list");
        f->SetModalResult(mrCancel);
    }});
    open->Execute();
    ASSERT_GE(listInk.first, 0);
    EXPECT_EQ(listInk.second - listInk.first, listWritten.second - listWritten.first) << "the open dialog's list";

    std::pair<int, int> treeInk{-1, -1}, treeWritten{0, 0};
    auto* select = new TspSkinSelectDirectoryDialog(Owner);
    select->SetSkinData(skin);
    select->SetCtrlSkinData(skin);
    select->Directory = H.Home + "/Salt & Pepper/inner";
    select->DialogWidth = 900;
    select->DialogHeight = 500;
    TModalDriver treeDriver({[&](TCustomForm* f) {
        auto* d = dynamic_cast<TspSelDirDlgForm*>(f);
        // The selected folder's parent, unselected and in view.
        TTreeNode* n = d->DirTreeView->Selected() ? d->DirTreeView->Selected()->Parent() : nullptr;
        if (n && n->Text() == "Salt & Pepper") {
            const TRect r = n->DisplayRect(true);
            treeWritten = InkOfText(d->DirTreeView->Font(), n->Text());
            const int right = std::min(r.right + 10, d->DirTreeView->ClientWidth());
            treeInk = InkOnScreen(d->DirTreeView, TRect(r.left, r.top, right, r.bottom));
        }
        Shot(f, "user-text-folder-tree");
        f->SetModalResult(mrCancel);
    }});
    select->Execute();
    ASSERT_GE(treeInk.first, 0);
    EXPECT_EQ(treeInk.second - treeInk.first, treeWritten.second - treeWritten.first) << "the folder tree";
}

// The properties window's caption, reached by Alt+Enter on a file and on a
// folder in the skinned open dialog's list, in English and Spanish: the
// caption band shows the whole caption, "&" and all, as wide as the text
// written plainly in the caption's font. The text's ink is what changes in
// the band when the caption is emptied.
TEST_F(UserTextsTest, ACaptionWithAnAmpersandIsShownWhole)
{
    H.File(kSalt, 5000);
    std::filesystem::create_directories(H.Home + "/Rock & Roll");
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    struct TCase {
        const char* Language;
        std::string Name;
        std::string Caption;
    };
    const std::vector<TCase> cases = {
        {"en", kSalt, "Properties - Salt & Pepper.mp4"},
        {"en", "Rock & Roll", "Properties - Rock & Roll"},
        {"es", kSalt, "Propiedades - Salt & Pepper.mp4"},
        {"es", "Rock & Roll", "Propiedades - Rock & Roll"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + ": " + c.Name);
        TspSkinData* skin = LoadSkinNew();
        if (std::string(c.Language) == "es")
            skin->SetResourceStrData(&spanish);
        auto* open = new TspSkinOpenDialog(Owner);
        open->SetSkinData(skin);
        open->SetCtrlSkinData(skin);
        open->InitialDir = H.Home;
        std::string caption;
        std::pair<int, int> shown{-1, -1}, written{0, 0};
        TModalDriver driver(
            {[&](TCustomForm* f) { PropertiesOfItem(f, [&](const std::string& N) { return N == c.Name; }); },
             [&](TCustomForm*) {
                 TCustomForm* p = FormCalled(c.Caption.substr(0, c.Caption.find(' ')));
                 if (!p)
                     return ADD_FAILURE() << "no properties window", void();
                 caption = p->Caption();
                 Shot(p, std::string("user-text-properties-caption-") + c.Language +
                             (c.Name == kSalt ? "-file" : "-folder"));
                 // The caption band: from the window's top to its client.
                 RECT w{};
                 GetWindowRect(p->Handle(), &w);
                 const TPoint client = p->ClientToScreen(TPoint(0, 0));
                 const TRect band(0, 0, w.right - w.left, client.y - w.top);
                 TBitmap withText, without;
                 auto grab = [&](TBitmap& B) {
                     HeadlessBackend().BringUpToDate();
                     B.SetPixelFormat(pf24bit);
                     B.SetSize(band.right, band.bottom);
                     HDC screen = GetDC(nullptr);
                     BitBlt(B.Canvas()->Handle(), 0, 0, B.Width(), B.Height(), screen, w.left, w.top, SRCCOPY);
                     ReleaseDC(nullptr, screen);
                 };
                 grab(withText);
                 p->SetCaption("");
                 Pump();
                 grab(without);
                 for (int x = 0; x < band.right; ++x)
                     for (int y = 0; y < band.bottom; ++y)
                         if (withText.Canvas()->Pixels(x, y) != without.Canvas()->Pixels(x, y)) {
                             if (shown.first < 0)
                                 shown.first = x;
                             shown.second = x;
                             break;
                         }
                 p->SetCaption(caption);
                 // The caption's font, as the skin gives it.
                 TspFormSkinner* skinner = FindFormSkinner(p);
                 const int at = skinner ? skinner->GetIndex("caption") : -1;
                 if (at < 0)
                     return ADD_FAILURE() << "no skinned caption", p->SetModalResult(mrOk), void();
                 auto* object = static_cast<TspSkinCaptionObject*>(skinner->ObjectList[static_cast<std::size_t>(at)].get());
                 TFont font;
                 font.SetName(object->FontName);
                 font.SetHeight(object->FontHeight);
                 font.SetStyle(object->FontStyle);
                 written = InkOfText(&font, caption);
                 p->SetModalResult(mrOk);
             },
             [&](TCustomForm* f) { f->Close(); }});
        open->Execute();
        EXPECT_EQ(driver.Done(), 3u);
        EXPECT_EQ(caption, c.Caption);
        ASSERT_GE(shown.first, 0) << "no caption text on the screen";
        EXPECT_EQ(shown.second - shown.first, written.second - written.first) << "the caption's ink is cut";
        skin->SetResourceStrData(nullptr);
    }
}

// A long name of bytes that are not UTF-8 in the message box, the input
// box and the properties window, in English and Spanish: the label stays
// within its width, and nothing of the name is lost.
TEST_F(UserTextsTest, AWordOfBytesThatAreNotUtf8BreaksAtTheLabelsEdge)
{
    // "\xe9\xe8" (Latin-1) and "ПапаМама" written in the DOS Cyrillic code
    // page again and again: bytes that start no valid UTF-8 sequence, most of
    // them continuation bytes with nothing before them, each drawn as a glyph.
    std::string name = "\xe9\xe8";
    for (int i = 0; i < 28; ++i)
        name += "\x8f\xa0\xaf\xa0\x8c\xa0\xac\xa0";
    name += ".mp4";
    H.File(name);
    TspResourceStrData spanish(nullptr);
    liststest::LoadSpanishStrings(spanish);
    const auto unbroken = [](std::string S) {
        S.erase(std::remove(S.begin(), S.end(), '\n'), S.end());
        return S;
    };
    for (const std::string language : {"en", "es"}) {
        SCOPED_TRACE(language);
        TspSkinData* skin = LoadSkinNew();
        if (language == "es")
            skin->SetResourceStrData(&spanish);
        // The message box: the label ends inside the form.
        auto* box = new TspSkinMessage(Owner);
        box->SetSkinData(skin);
        box->SetCtrlSkinData(skin);
        std::string shown;
        TModalDriver driver({[&](TCustomForm* f) {
            auto* form = dynamic_cast<TspMessageForm*>(f);
            TspSkinStdLabel* label = form->Message;
            EXPECT_LE(label->Left() + label->Width(), f->ClientWidth());
            EXPECT_LE(TextWidthAtItsWidth(label), label->Width());
            shown = label->Caption();
            Shot(f, "user-text-message-" + language);
            f->SetModalResult(mrOk);
        }});
        const std::string message = "\"" + name + "\" cannot be read.";
        box->MessageDlg(message, mtError, TMsgDlgButtons{mbOK}, 0);
        EXPECT_EQ(unbroken(shown), message);
        // The input box: the prompt within its 164 dialog units.
        auto* input = new TspSkinInputDialog(Owner);
        input->SetSkinData(skin);
        input->SetCtrlSkinData(skin);
        TModalDriver inputDriver({[&](TCustomForm* f) {
            TspSkinStdLabel* label = input->PromptLabel;
            EXPECT_LE(label->Left() + label->Width(), input->Edit->Left() + input->Edit->Width());
            EXPECT_LE(TextWidthAtItsWidth(label), label->Width());
            shown = label->Caption();
            Shot(f, "user-text-input-" + language);
            f->SetModalResult(mrCancel);
        }});
        std::string value;
        input->InputQuery("Rename", name, value);
        EXPECT_EQ(unbroken(shown), name);
        // The properties window, from the open dialog's list (Alt+Enter):
        // the name's value within the value column. The list names the file
        // in valid UTF-8 (U+FFFD for each byte it cannot read), and the
        // window breaks that name the same way.
        auto* open = new TspSkinOpenDialog(Owner);
        open->SetSkinData(skin);
        open->SetCtrlSkinData(skin);
        open->InitialDir = H.Home;
        std::string listed;
        bool found = false;
        TModalDriver propertiesDriver(
            {[&](TCustomForm* f) { PropertiesOfItem(f, [](const std::string& N) { return N.size() > 100; }, &listed); },
             [&](TCustomForm*) {
                 TCustomForm* p = nullptr;
                 for (int i = 0; i < Screen->CustomFormCount(); ++i)
                     if (TCustomForm* w = Screen->CustomForms(i); w->Visible() && w->Caption().find(listed) != std::string::npos)
                         p = w;
                 if (!p)
                     return ADD_FAILURE() << "no properties window", void();
                 for (int i = 0; i < p->ComponentCount(); ++i)
                     if (auto* l = dynamic_cast<TspSkinStdLabel*>(p->Components(i)))
                         if (unbroken(l->Caption()) == listed) {
                             found = true;
                             EXPECT_LE(l->Width(), 300);
                             EXPECT_LE(l->Left() + l->Width(), p->ClientWidth());
                             EXPECT_LE(TextWidthAtItsWidth(l), l->Width());
                         }
                 Shot(p, "user-text-properties-" + language);
                 p->SetModalResult(mrOk);
             },
             [&](TCustomForm* f) { f->Close(); }});
        open->Execute();
        EXPECT_EQ(propertiesDriver.Done(), 3u);
        EXPECT_TRUE(found) << "no label tells the name";
        skin->SetResourceStrData(nullptr);
    }
}

}  // namespace
