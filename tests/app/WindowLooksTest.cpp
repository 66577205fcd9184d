// Every window of the program as the program makes and wires it, in English
// and in Spanish, on the memory screen at 1280 x 1024: each is shown and
// screenshot (looks-<language>-<window>.png in the test folder), no text of
// a label, check box or button is cut (its width, measured with the font it
// draws in, fits the room it has), the grids follow the skin's dark palette,
// the main window uses the room it gets when maximized, and message boxes
// show their whole text with only the caption buttons that work.
#include "app/core/AppData.h"
#include "app/core/Settings.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/DVDInfoForm.h"
#include "app/windows/ErrorForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/GridPalette.h"
#include "app/windows/LoadForm.h"
#include "app/windows/LogForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreferForm.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/ProgramWindows.h"
#include "app/windows/RecForm.h"
#include "app/windows/SettingsForm.h"
#include "app/windows/UpdaterForm.h"
#include "app/windows/UserMessages.h"
#include "platform/backend/Headless.h"
#include "platform/gdi/SysColors.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/controls/SkinCheckRadio.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/forms/SkinMenus.h"
#include "platform/user/Input.h"
#include "skin/lists/SkinComboBox.h"
#include "skin/lists/SkinPageControl.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/FrameObjects.h"

#include "AppTestSupport.h"
#include "ProgramWindowsTestSupport.h"
#include "support/X11TestSession.h"
#include "skin/lists/DialogsTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using tarnello::test::AppTest;
using tarnello::test::BuildFolder;

namespace {

// The room a control's text has: its own width, less what a sibling placed
// over its row to its right covers, and no more than its parent shows.
int TextRoom(TControl* C, int Own)
{
    TWinControl* parent = C->Parent();
    if (!parent)
        return Own;
    int room = std::min(Own, parent->ClientWidth() - C->Left());
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (sibling == C || !sibling->Visible() || sibling->Left() <= C->Left())
            continue;
        const bool rowsMeet = sibling->Top() < C->Top() + C->Height() && C->Top() < sibling->Top() + sibling->Height();
        if (rowsMeet && sibling->Left() < C->Left() + Own)
            room = std::min(room, sibling->Left() - C->Left());
    }
    return room;
}

bool Showing(TControl* C)
{
    for (TControl* c = C; c; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

int TextWidthIn(TFont* Font, const std::string& Text)
{
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(Font);
    return scratch.Canvas()->TextWidth(StripHotkey(Text));
}

// The controls of Window whose text does not fit, described for a failure.
void FindCutTexts(TWinControl* Window, std::vector<std::string>& Cut)
{
    for (int i = 0; i < Window->ControlCount(); ++i) {
        TControl* c = Window->Controls(i);
        if (!Showing(c))
            continue;
        int need = 0, own = c->Width();
        std::string text;
        if (auto* label = dynamic_cast<TspSkinStdLabel*>(c)) {
            text = label->Caption();
            int h = 0;
            if (text.empty() || label->WordWrap() || !label->CanAutoSize(need, h))
                need = 0;
        } else if (auto* box = dynamic_cast<TspSkinCheckRadioBox*>(c)) {
            text = box->Caption();
            // The box's mark and the gap before the text.
            need = text.empty() ? 0 : TextWidthIn(box->Font(), text) + 20;
        } else if (auto* button = dynamic_cast<TspSkinButton*>(c)) {
            text = button->Caption();
            need = text.empty() ? 0 : TextWidthIn(button->Font(), text) + 6;
        } else if (auto* speed = dynamic_cast<TspSkinSpeedButton*>(c)) {
            // A tool bar button breaks its caption between words: the
            // widest word must fit.
            text = speed->Caption();
            std::size_t from = 0;
            while (from < text.size()) {
                std::size_t to = text.find(' ', from);
                if (to == std::string::npos)
                    to = text.size();
                need = std::max(need, TextWidthIn(speed->Font(), text.substr(from, to - from)) + 6);
                from = to + 1;
            }
        }
        if (need > 0) {
            const int room = TextRoom(c, std::max(own, need));
            if (need > std::min(own, room) + 1)
                Cut.push_back(c->Name() + " \"" + text + "\": needs " + std::to_string(need) + " px, has " +
                              std::to_string(std::min(own, room)));
        }
        if (auto* w = dynamic_cast<TWinControl*>(c))
            FindCutTexts(w, Cut);
    }
}

// Texts still in English on a window shown in another language: captions
// that are English texts of the translation table whose translation differs.
void FindEnglishTexts(TWinControl* Window, std::vector<std::string>& English)
{
    const auto& table = App().TranslationTable;
    const int language = App().ShownLanguageIndex;
    if (table.empty() || language <= 0 || language >= static_cast<int>(table.size()))
        return;
    auto check = [&](TControl* c, const std::string& text) {
        const auto& keys = table[0];
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == text && table[static_cast<std::size_t>(language)][k] != text)
                English.push_back(c->Name() + " \"" + text + "\"");
    };
    check(Window, Window->Caption());
    for (int i = 0; i < Window->ControlCount(); ++i) {
        TControl* c = Window->Controls(i);
        if (!Showing(c))
            continue;
        if (auto* label = dynamic_cast<TspSkinStdLabel*>(c))
            check(c, label->Caption());
        else if (auto* box = dynamic_cast<TspSkinCheckRadioBox*>(c))
            check(c, box->Caption());
        else if (auto* button = dynamic_cast<TspSkinButton*>(c))
            check(c, button->Caption());
        else if (auto* speed = dynamic_cast<TspSkinSpeedButton*>(c))
            check(c, speed->Caption());
        if (auto* w = dynamic_cast<TWinControl*>(c))
            FindEnglishTexts(w, English);
    }
}

int Luma(COLORREF C) { return (GetRValue(C) * 299 + GetGValue(C) * 587 + GetBValue(C) * 114) / 1000; }

class WindowLooks : public tarnello::test::ProgramWindowsTest {
protected:
    std::string Shot(const std::string& Window) { return "looks-" + std::string(GetParam()) + "-" + Window + ".png"; }
    void ShowAndCheck(TForm* F, const std::string& Name)
    {
        ASSERT_NE(F, nullptr) << Name;
        F->Show();
        Pump();
        // Every page of a page control is looked at, not only the first.
        std::vector<TspSkinPageControl*> pages;
        std::function<void(TWinControl*)> find = [&](TWinControl* w) {
            for (int i = 0; i < w->ControlCount(); ++i) {
                if (auto* p = dynamic_cast<TspSkinPageControl*>(w->Controls(i)))
                    pages.push_back(p);
                if (auto* inner = dynamic_cast<TWinControl*>(w->Controls(i)))
                    find(inner);
            }
        };
        find(F);
        const int count = pages.empty() ? 1 : pages.front()->PageCount();
        for (int page = 0; page < count; ++page) {
            if (!pages.empty())
                pages.front()->SetActivePageIndex(page);
            F->Repaint();
            Pump();
            const std::string name = page == 0 ? Name : Name + "-" + std::to_string(page + 1);
            tarnello::test::SaveScreenArea(F->Left(), F->Top(), F->Width(), F->Height(), Shot(name));
            std::vector<std::string> cut;
            FindCutTexts(F, cut);
            for (const std::string& c : cut)
                ADD_FAILURE() << name << " (" << GetParam() << "): " << c;
            std::vector<std::string> english;
            FindEnglishTexts(F, english);
            for (const std::string& e : english)
                ADD_FAILURE() << name << " (" << GetParam() << ") left in English: " << e;
        }
        if (!pages.empty())
            pages.front()->SetActivePageIndex(0);
    }
};

TEST_P(WindowLooks, EveryWindowShowsEveryTextWhole)
{
    EXPECT_EQ(App().ShownLanguageIndex, std::string(GetParam()) == "es" ? 1 : 0);
    ShowAndCheck(MainForm, "main");
    const std::pair<TForm*, const char*> windows[] = {
        {proform, "picker"},     {ClipForm, "trim"},          {CropForm, "edit"},    {LogForm, "log"},
        {AboutForm, "about"},    {FileInfoForm, "properties"}, {ErrorForm, "error"}, {DVDInfoForm, "dvd"},
        {LoadForm, "loading"},   {RecForm, "recorder"},       {PreferForm, "preferences"},
        {UpdaterForm, "updater"}};
    for (const auto& [form, name] : windows) {
        // The picker opens the program's way, from the profile field (it
        // takes the main window's skin then).
        if (form == proform && MainFormHooks().OpenPicker)
            MainFormHooks().OpenPicker(*MainForm, MainForm->imgProfileField);
        ShowAndCheck(form, name);
        form->Hide();
        Pump();
    }
    // The picker's categories: each title fits between its icon and the arrow.
    const int room = proform->sgProfiles->ColWidths(0) - 32 - 17;
    for (const TProfile& p : App().Profiles)
        EXPECT_LE(TextWidthIn(proform->sgProfiles->Canvas()->Font(), p.Title), room) << p.Title;
}

TEST_P(WindowLooks, TheMainWindowUsesTheRoomItGetsWhenMaximized)
{
    MainForm->Show();
    Pump();
    auto columnsWidth = [] {
        int w = 0;
        for (int c = 0; c < MainForm->sgList->ColCount(); ++c)
            w += MainForm->sgList->ColWidths(c);
        return w;
    };
    EXPECT_EQ(columnsWidth(), MainForm->sgList->ClientWidth());
    // The getting-started picture (an empty queue) stays in the middle of the
    // queue's area, whatever its size.
    TControl* started = MainForm->GettingStartedPanel;
    auto centreOffset = [started] {
        TWinControl* area = started->Parent();
        return TPoint(started->Left() + started->Width() / 2 - area->ClientWidth() / 2,
                      started->Top() + started->Height() / 2 - area->ClientHeight() / 2);
    };
    ASSERT_TRUE(started->Visible());
    const TPoint startedOffset = centreOffset();
    EXPECT_LE(std::abs(startedOffset.x), 8);
    const TRect startedBefore = started->BoundsRect();
    const int titleBefore = MainForm->sgList->ColWidths(2);
    const int outputBefore = MainForm->edDestinationFolder->Width();
    // A folder longer than the box shows its end, with no room left after it.
    TspSkinEdit* folder = MainForm->edDestinationFolder;
    folder->SetText("/home/somebody/Videos/Tarnello/Converted/Output");
    folder->SetSelStart(static_cast<int>(folder->Text().size()));
    Pump();
    auto charX = [folder](int i) {
        return static_cast<short>(LOWORD(SendMessage(folder->Handle(), EM_POSFROMCHAR, static_cast<WPARAM>(i), 0)));
    };
    const int last = static_cast<int>(folder->Text().size()) - 1;
    EXPECT_LT(charX(0), 0);
    EXPECT_LT(charX(last), folder->ClientWidth());
    EXPECT_GT(charX(last), folder->ClientWidth() / 2);
    MainForm->SetWindowState(wsMaximized);
    Pump();
    MainForm->Repaint();
    Pump();
    MainForm->Repaint();
    Pump();
    tarnello::test::SaveScreenArea(0, 0, 1280, 1024, Shot("main-maximized"));
    // The queue's columns reach the grid's right edge; the output panel's
    // boxes grow with their panel.
    EXPECT_GT(MainForm->sgList->ColWidths(2), titleBefore);
    EXPECT_EQ(columnsWidth(), MainForm->sgList->ClientWidth());
    EXPECT_GT(MainForm->edDestinationFolder->Width(), outputBefore);
    // The grown box has room for the whole path: it shows from its start.
    EXPECT_GE(charX(0), 0);
    EXPECT_LT(charX(0), 8);
    EXPECT_LT(charX(last), folder->ClientWidth());
    EXPECT_GE(MainForm->spSkinExPanel2->Width(), MainForm->ClientWidth() / 2);
    EXPECT_GT(started->Left(), startedBefore.left + 100);
    EXPECT_LE(std::abs(centreOffset().x - startedOffset.x), 1);
    EXPECT_LE(std::abs(centreOffset().y - startedOffset.y), 1);
    std::vector<std::string> cut;
    FindCutTexts(MainForm, cut);
    EXPECT_TRUE(cut.empty()) << cut.front();

    // Restored, everything goes back.
    MainForm->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(MainForm->sgList->ColWidths(2), titleBefore);
    EXPECT_EQ(MainForm->spSkinExPanel2->Width(), 480);
    EXPECT_EQ(MainForm->edDestinationFolder->Width(), outputBefore);
    // Narrow again, the box shows the path's end once more.
    EXPECT_LT(charX(0), 0);
    EXPECT_LT(charX(last), folder->ClientWidth());
    EXPECT_GT(charX(last), folder->ClientWidth() / 2);
    EXPECT_EQ(started->BoundsRect(), startedBefore);
}

TEST_P(WindowLooks, TheGridsTakeTheSkinsDarkPalette)
{
    const TGridPalette queue = GridPalette(*MainForm->sgList), params = GridPalette(*MainForm->ParamGrid);
    for (const TGridPalette& p : {queue, params}) {
        EXPECT_LT(Luma(ColorToRGB(p.Row)), 80);
        EXPECT_LT(Luma(ColorToRGB(p.AlternateRow)), 80);
        EXPECT_LT(Luma(ColorToRGB(p.Line)), 110);
        EXPECT_GT(Luma(ColorToRGB(p.Text)), 150);
        EXPECT_NE(p.Row, p.AlternateRow);
    }
    // The parameter grid as the screen shows it: dark rows.
    MainForm->Show();
    Pump();
    MainForm->ParamGrid->Repaint();
    Pump();
    TPoint p = MainForm->ParamGrid->ClientToScreen(TPoint(MainForm->ParamGrid->ColWidths(0) + 4, 3));
    EXPECT_LT(Luma(HeadlessBackend().Pixel(p.x, p.y)), 80);
    p = MainForm->ParamGrid->ClientToScreen(TPoint(MainForm->ParamGrid->ColWidths(0) + 4,
                                                   MainForm->ParamGrid->DefaultRowHeight() + 3));
    EXPECT_LT(Luma(HeadlessBackend().Pixel(p.x, p.y)), 80);
}

TEST_P(WindowLooks, MessageBoxesShowTheirTextAndOnlyButtonsThatWork)
{
    MainForm->Show();
    Pump();
    struct Case {
        std::string Text;
        const char* Shot;
        TMsgDlgType Type = mtInformation;
    } cases[] = {
        {"The file /home/me/old_video_file.mkv exists.", "message"},
        {"The file /home/me/old video file.mkv exists.", "message-spaces"},
        {"Tom & Jerry.mkv", "message-ampersand"},
        {"OK?", "message-narrow"},
        // The loading window's own box, as an invalid file is refused.
        {"File clip.txt is not a valid media file or its format is not supported.", "message-loading"},
        // The run's warning, with its Yes and No.
        {"Some items are already converted. Convert them again?", "message-warning", mtWarning},
    };
    std::map<std::string, int> ink;  // bright pixels of each message's text
    for (const Case& c : cases) {
        std::string caption;
        std::vector<std::string> cut;
        int buttons = -1;
        bool shown = false;
        liststest::TModalDriver driver({[&](TCustomForm* f) {
            shown = true;
            f->Repaint();
            Pump();
            tarnello::test::SaveScreenArea(f->Left(), f->Top(), f->Width(), f->Height(), Shot(c.Shot));
            // The text: an underscore is shown, not taken for a shortcut.
            std::vector<std::string> texts;
            std::function<void(TWinControl*)> walk = [&](TWinControl* w) {
                for (int i = 0; i < w->ControlCount(); ++i) {
                    TControl* ctl = w->Controls(i);
                    if (auto* l = dynamic_cast<TspSkinStdLabel*>(ctl))
                        texts.push_back(l->Caption());
                    if (auto* l = dynamic_cast<TspSkinLabel*>(ctl))
                        texts.push_back(l->Caption());
                    if (auto* inner = dynamic_cast<TWinControl*>(ctl))
                        walk(inner);
                }
            };
            walk(static_cast<TWinControl*>(f));
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.Text), texts.end()) << c.Text;
            if (auto* message = dynamic_cast<TControl*>(f->FindComponent("Message"))) {
                const TPoint at = message->ClientToScreen(TPoint(0, 0));
                int& n = ink[c.Text];
                for (int y = 0; y < message->Height(); ++y)
                    for (int x = 0; x < message->Width(); ++x)
                        n += Luma(HeadlessBackend().Pixel(at.x + x, at.y + y)) > 120;
            }
            FindCutTexts(f, cut);
            auto* skinner = dynamic_cast<TspFormSkinner*>(f->FindComponent("spDynamicSkinForm1"));
            if (!skinner) {
                for (int i = 0; i < f->ComponentCount(); ++i)
                    if (auto* s = dynamic_cast<TspFormSkinner*>(f->Components(i)))
                        skinner = s;
            }
            ASSERT_NE(skinner, nullptr);
            buttons = 0;
            for (auto& o : skinner->ObjectList) {
                if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()); b && b->Visible && b->Command != cmSysMenu)
                    ++buttons;
                if (auto* cap = dynamic_cast<TspSkinCaptionObject*>(o.get()); cap && cap->Visible)
                    caption = std::to_string(cap->ObjectRect.Width());
            }
            f->SetModalResult(mrOk);
        }});
        if (std::string(c.Shot) == "message-loading")
            LoadForm->ShowMessage(c.Text);
        else
            AskUser(c.Text, c.Type, c.Type == mtWarning ? TMsgDlgButtons{mbYes, mbNo} : TMsgDlgButtons{mbOK});
        EXPECT_TRUE(shown) << c.Text;
        EXPECT_TRUE(cut.empty()) << cut.front();
        // Close only: no greyed maximize, minimize or roll-up places.
        EXPECT_EQ(buttons, 1) << c.Text;
        // The caption has room for its text even in a narrow box.
        ASSERT_FALSE(caption.empty());
        EXPECT_GE(std::stoi(caption), 100) << c.Text;
    }
    // The underscores of a path are drawn (more ink than the same text with
    // blanks), and an "&" is shown rather than taken for a shortcut.
    EXPECT_GT(ink[cases[0].Text], ink[cases[1].Text] + 10);
    EXPECT_GT(ink[cases[2].Text], 0);
    // Every box's text is light on the dark frame, the loading window's too.
    for (const Case& c : cases)
        EXPECT_GT(ink[c.Text], 5) << c.Shot;
}

// The program's dialogs: no roll-up, minimize or maximize buttons on their
// frames, and Esc (and Enter where a default button answers) works as they
// open, without moving the focus first.
TEST_P(WindowLooks, DialogsShowNoBorderIconsAndAnswerEscAndEnterAsTheyOpen)
{
    MainForm->Show();
    Pump();
    struct Case {
        TForm* Form;
        const char* Name;
        bool Enter;  // Enter closes it too (Enter in the recorder starts recording)
    } cases[] = {{AboutForm, "about", true},       {LogForm, "log", true},
                 {FileInfoForm, "properties", true}, {DVDInfoForm, "dvd", true},
                 {PreferForm, "preferences", true},  {RecForm, "recorder", false}};
    for (const Case& c : cases) {
        ASSERT_NE(c.Form, nullptr) << c.Name;
        for (WORD key : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
            if (key == VK_RETURN && !c.Enter)
                continue;
            std::vector<std::string> icons;
            liststest::TModalDriver driver({[&](TCustomForm* f) {
                Pump();
                for (int i = 0; i < f->ComponentCount(); ++i)
                    if (auto* skinner = dynamic_cast<TspFormSkinner*>(f->Components(i)))
                        for (auto& o : skinner->ObjectList)
                            if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get());
                                b && b->Visible && (b->Command == cmMinimize || b->Command == cmMaximize ||
                                                    b->Command == cmRollUp))
                                icons.push_back(std::to_string(static_cast<int>(b->Command)));
                HeadlessKeyPress(key);
            }});
            const int result = c.Form->ShowModal();
            EXPECT_NE(result, -1) << c.Name << " did not answer key " << key;
            EXPECT_NE(result, mrNone) << c.Name;
            EXPECT_TRUE(icons.empty()) << c.Name << " shows border icons";
            c.Form->Hide();
            Pump();
        }
    }
}

// The Record window as the main window's Record button opens it: with the
// source list dropped down, Escape and Enter go to the list (Escape closes
// it, Enter takes the highlighted source), not to the window's Cancel and
// Record buttons; a second Escape closes the window. A list still down when
// its window closes goes with it (looks-<language>-recorder-list.png shows
// the list down).
TEST_P(WindowLooks, TheRecordWindowsSourceListTakesEscapeAndEnterFirst)
{
    MainForm->Show();
    Pump();
    ASSERT_NE(RecForm, nullptr);
    TspSkinComboBox* combo = RecForm->spSkinComboBox1;
    TWinControl* list = nullptr;
    for (int i = 0; i < combo->ComponentCount() && !list; ++i)
        list = dynamic_cast<TspPopupListBox*>(combo->Components(i));
    ASSERT_NE(list, nullptr);
    const auto listShown = [&] { return list->HandleAllocated() && IsWindowVisible(list->Handle()); };
    const auto drop = [&] {
        const TPoint at = combo->ClientToScreen(TPoint(combo->Width() / 2, combo->Height() / 2));
        HeadlessClick(at.x, at.y);
        Pump();
    };
    int steps = 0;
    liststest::TModalDriver driver({[&](TCustomForm* f) {
        ++steps;
        ASSERT_EQ(f, RecForm);
        drop();
        ASSERT_TRUE(combo->IsPopupVisible());
        EXPECT_TRUE(listShown());
        HeadlessBackend().BringUpToDate();
        const TRect r = list->BoundsRect();
        const int bottom = std::max(f->Top() + f->Height(), static_cast<int>(r.bottom));
        EXPECT_TRUE(tarnello::test::SaveScreenArea(f->Left(), f->Top(), f->Width(), bottom - f->Top(),
                                                   Shot("recorder-list")));
        HeadlessKeyPress(VK_ESCAPE);
        Pump();
        EXPECT_FALSE(combo->IsPopupVisible()) << "Escape leaves the list down";
        EXPECT_FALSE(listShown());
        EXPECT_TRUE(f->Visible()) << "Escape with the list down closes the window";
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_EQ(combo->ItemIndex(), 0);
        // Enter takes the highlighted source and starts no recording.
        drop();
        ASSERT_TRUE(combo->IsPopupVisible());
        HeadlessKeyPress(VK_DOWN);
        HeadlessKeyPress(VK_DOWN);
        HeadlessKeyPress(VK_RETURN);
        Pump();
        EXPECT_FALSE(combo->IsPopupVisible());
        EXPECT_EQ(combo->ItemIndex(), 2);
        EXPECT_EQ(RecForm->CaptureSource, TCaptureSource::Webcam);
        EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(f->ModalResult(), mrNone);
        combo->SetItemIndex(0);
        // With the list closed, Escape is the window's.
        HeadlessKeyPress(VK_ESCAPE);
        Pump();
        EXPECT_EQ(f->ModalResult(), mrCancel);
    }});
    MainForm->RecordButtonClick(MainForm);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(RecForm->Visible());
    EXPECT_FALSE(listShown());

    // Closed from outside with the list down (the program's end closes the
    // dialogs in front so), the list goes with the window.
    liststest::TModalDriver closing({[&](TCustomForm* f) {
        drop();
        ASSERT_TRUE(combo->IsPopupVisible());
        f->SetModalResult(mrCancel);
    }});
    MainForm->RecordButtonClick(MainForm);
    Pump();
    EXPECT_EQ(closing.Done(), 1u);
    EXPECT_FALSE(RecForm->Visible());
    EXPECT_FALSE(combo->IsPopupVisible());
    EXPECT_FALSE(listShown()) << "the source list outlives its window";
}

// The edit window's font dialog, opened from its button: every text whole,
// in the language, readable on the skin.
TEST_P(WindowLooks, TheFontDialogShowsItsTextsWhole)
{
    App().MediaFiles.resize(1);
    App().MediaFiles[0].Source = "/media/clip.mp4";
    CropForm->Show();
    Pump();
    std::vector<std::string> cut, english;
    bool shown = false;
    liststest::TModalDriver driver({[&](TCustomForm* f) {
        shown = true;
        f->Repaint();
        Pump();
        tarnello::test::SaveScreenArea(f->Left(), f->Top(), f->Width(), f->Height(), Shot("font"));
        FindCutTexts(f, cut);
        FindEnglishTexts(f, english);
        // The example's letters stand out from their ground (the overlay's
        // font is black by default, the skin's panels dark).
        auto* dlg = CropForm->spSkinFontDialog1->FDlgFrm;
        ASSERT_NE(dlg, nullptr);
        TControl* example = dlg->FontExampleLabel;
        const TPoint at = example->ClientToScreen(TPoint(0, 0));
        const int ground = Luma(HeadlessBackend().Pixel(at.x + 2, at.y + 2));
        int ink = 0;
        for (int y = 0; y < example->Height(); ++y)
            for (int x = 0; x < example->Width(); ++x)
                ink += std::abs(Luma(HeadlessBackend().Pixel(at.x + x, at.y + y)) - ground) > 100;
        EXPECT_GT(ink, 30);
        f->SetModalResult(mrCancel);
    }});
    CropForm->btnEditFont->Click();
    EXPECT_TRUE(shown);
    for (const std::string& c : cut)
        ADD_FAILURE() << "cut: " << c;
    for (const std::string& e : english)
        ADD_FAILURE() << "left in English: " << e;
    CropForm->Hide();
    Pump();
}

// The snapshot button's arrow opens the snapshot menu under the button, its
// items in the shown language (looks-<language>-main-snapshot-menu.png).
TEST_P(WindowLooks, TheSnapshotMenuOpensUnderTheButtonsArrow)
{
    MainForm->Show();
    Pump();
    MainForm->EnableControls(true, true);
    Pump();
    TspSkinMenuButton* b = MainForm->SnapshotButton;
    const TRect arrow = b->TrackPartRect();
    const TPoint at = b->ClientToScreen(TPoint((arrow.left + arrow.right) / 2, b->Height() / 2));
    HeadlessClick(at.x, at.y);
    Pump();
    ASSERT_TRUE(b->FMenuTracked);
    TspFormSkinner* skinner = nullptr;
    for (int i = 0; i < MainForm->ComponentCount() && !skinner; ++i)
        skinner = dynamic_cast<TspFormSkinner*>(MainForm->Components(i));
    ASSERT_NE(skinner, nullptr);
    ASSERT_TRUE(skinner->SkinMenu && skinner->SkinMenu->Visible());
    TspSkinPopupWindow* menu = skinner->SkinMenu->LastWindow();
    ASSERT_NE(menu, nullptr);
    const TPoint below = b->ClientToScreen(TPoint(0, b->Height()));
    EXPECT_EQ(menu->Left(), below.x);
    EXPECT_EQ(menu->Top(), below.y);
    EXPECT_EQ(MainForm->Item12->Caption(), TranslateText("Snapshot!"));
    EXPECT_EQ(MainForm->Item12->Caption() == "Snapshot!", std::string(GetParam()) == "en");
    const int right = std::max(MainForm->Left() + MainForm->Width(), menu->Left() + menu->Width());
    const int bottom = std::max(MainForm->Top() + MainForm->Height(), menu->Top() + menu->Height());
    EXPECT_TRUE(tarnello::test::SaveScreenArea(MainForm->Left(), MainForm->Top(), right - MainForm->Left(),
                                               bottom - MainForm->Top(), Shot("main-snapshot-menu")));
    HeadlessKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(b->FMenuTracked);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLooks, ::testing::Values("en", "es"));

// A custom profiles file with rows the program does not load: one on the
// "<ROWDATA>" line, one of a category it does not know. The program tells
// them once the main window shows, in the program's language, and notes
// them as told only once the user has seen the box: a program that ends
// before tells them at the next start (looks-<language>-custom-rows.png).
class CustomRowsNotice : public WindowLooks {
protected:
    void BeforeWindows() override
    {
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarnello";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/custom-profiles.dat")
            << "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n"
            << "<ROWDATA><ROW id=\"-1\" name=\"Up\" format_ext=\".mp4\"/>\r\n"
            << "<ROW id=\"-7\" name=\"Mine\" format_ext=\".mkv\"/>\r\n</ROWDATA>\r\n</DATAPACKET>\r\n";
    }
};

TEST_P(CustomRowsNotice, AreToldInTheProgramsLanguageAndNotedOnceSeen)
{
    const bool spanish = std::string(GetParam()) == "es";
    // Read at start-up, not yet seen: not noted.
    ASSERT_EQ(App().StartUpNotices.size(), 1u);
    EXPECT_EQ(ReadToldCustomRows(), "") << "noted as told before the box was shown";
    std::string log;
    for (int i = 0; i < App().EventsLog->Count(); ++i)
        log += App().EventsLog->Strings(i) + "\n";
    for (const std::string& told : {TranslateText("line") + " 3: " + TranslateText("on the <ROWDATA> line"),
                                    TranslateText("line") + " 4: " + TranslateText("unknown category") + ": \"-7\""})
        EXPECT_NE(log.find(told), std::string::npos) << told << " in " << log;
    EXPECT_EQ(TranslateText("unknown category") == "unknown category", !spanish);
    EXPECT_EQ(TranslateText("on the <ROWDATA> line") == "on the <ROWDATA> line", !spanish);

    std::string said;
    liststest::TModalDriver driver({[&](TCustomForm* f) {
        f->Repaint();
        Pump();
        tarnello::test::SaveScreenArea(f->Left(), f->Top(), f->Width(), f->Height(), Shot("custom-rows"));
        std::vector<std::string> cut;
        FindCutTexts(f, cut);
        for (const std::string& c : cut)
            ADD_FAILURE() << "cut: " << c;
        std::function<void(TWinControl*)> walk = [&](TWinControl* w) {
            for (int i = 0; i < w->ControlCount(); ++i) {
                TControl* ctl = w->Controls(i);
                if (auto* l = dynamic_cast<TspSkinStdLabel*>(ctl))
                    said += l->Caption() + "\n";
                if (auto* l = dynamic_cast<TspSkinLabel*>(ctl))
                    said += l->Caption() + "\n";
                if (auto* inner = dynamic_cast<TWinControl*>(ctl))
                    walk(inner);
            }
        };
        walk(static_cast<TWinControl*>(f));
        EXPECT_EQ(ReadToldCustomRows(), "") << "noted as told while the box shows";
        f->SetModalResult(mrOk);
    }});
    MainForm->Show();
    Pump();
    EXPECT_EQ(driver.Done(), 1u) << "the box was not shown";
    // The box names the window by the name the program gives it.
    EXPECT_NE(said.find(TranslateText("History Log")), std::string::npos) << said;
    EXPECT_NE(ReadToldCustomRows(), "") << "not noted once seen";
}

INSTANTIATE_TEST_SUITE_P(Languages, CustomRowsNotice, ::testing::Values("en", "es"));

// The same windows on the X display, as a user sees them there
// (looks-x11-<language>-<window>.png).
class WindowLooksX11 : public WindowLooks {
protected:
    void BeforeWindows() override
    {
        if (!x11_.Ok())
            GTEST_SKIP() << "no X display";
        x11_.Select();
    }
    tarnello::test::X11TestSession x11_;
};

TEST_P(WindowLooksX11, EveryWindowShowsEveryTextWholeOnTheXScreen)
{
    const std::pair<TForm*, const char*> windows[] = {
        {MainForm, "main"},        {proform, "picker"},     {ClipForm, "trim"},          {CropForm, "edit"},
        {LogForm, "log"},          {AboutForm, "about"},    {FileInfoForm, "properties"}, {ErrorForm, "error"},
        {DVDInfoForm, "dvd"},      {RecForm, "recorder"},   {PreferForm, "preferences"},  {UpdaterForm, "updater"}};
    for (const auto& [form, name] : windows) {
        if (form == proform && MainFormHooks().OpenPicker)
            MainFormHooks().OpenPicker(*MainForm, MainForm->imgProfileField);
        form->Show();
        const TPoint probe = form->ClientToScreen(TPoint(4, 4));
        EXPECT_TRUE(x11_.WaitDrawn(probe.x, probe.y)) << name;
        x11_.Settle(150);
        EXPECT_TRUE(x11_.SaveWindow(form, "looks-x11-" + std::string(GetParam()) + "-" + name + ".png")) << name;
        std::vector<std::string> cut;
        FindCutTexts(form, cut);
        for (const std::string& c : cut)
            ADD_FAILURE() << name << " (" << GetParam() << ", x11): " << c;
        if (form != MainForm) {
            form->Hide();
            x11_.Settle(50);
        }
    }
    MainForm->SetWindowState(wsMaximized);
    x11_.Settle(300);
    EXPECT_TRUE(x11_.SaveArea(0, 0, Screen->Width(), Screen->Height(),
                              "looks-x11-" + std::string(GetParam()) + "-main-maximized.png"));
    EXPECT_GE(MainForm->spSkinExPanel2->Width(), MainForm->ClientWidth() / 2);
    MainForm->SetWindowState(wsNormal);
    x11_.Settle(100);
}

// A row a run left failed, then given another preset in the picker, as the
// user sees it: the cross beside "Failed" first, then "Ready" alone with
// no hint of the old failure (looks-x11-<language>-queue-failed.png and
// -queue-failed-then-ready.png).
TEST_P(WindowLooksX11, AFailedRowGivenAnotherPresetSaysReadyAlone)
{
    auto& app = App();
    ASSERT_FALSE(app.Profiles.empty());
    ASSERT_GE(app.Profiles[0].Formats.size(), 2u);
    ASSERT_NE(proform, nullptr);
    MainForm->Show();
    const TPoint probe = MainForm->ClientToScreen(TPoint(4, 4));
    ASSERT_TRUE(x11_.WaitDrawn(probe.x, probe.y));
    app.MediaFiles.clear();
    TMediaFile item;
    item.Source = "/media/clip.mp4";
    item.DestinationTitle = "Holiday by the sea";
    item.Checked = true;
    item.TrimmedLength = 90LL * 1000000;
    item.VideoThumbnailIndex = -1;
    item.StatusS = -2;
    item.Status = TranslateText("Failed");
    item.StatusReason = "disk full";
    item.StatusFailed = true;
    app.MediaFiles.push_back(std::move(item));
    MainForm->EnableControls(true, true);
    MainForm->RefreshQueue();
    MainForm->sgList->SetRow(1);
    MainForm->sgListClick(MainForm->sgList);
    const auto shoot = [&](const std::string& AName) {
        x11_.Settle(200);
        const TPoint at = MainForm->sgList->ClientToScreen(TPoint(0, 0));
        EXPECT_TRUE(x11_.SaveArea(at.x, at.y, MainForm->sgList->Width(), 26 + 50,
                                  "looks-x11-" + std::string(GetParam()) + "-" + AName + ".png"));
    };
    shoot("queue-failed");
    // The picker as the profile field opens it, its second preset chosen.
    ASSERT_TRUE(MainFormHooks().OpenPicker);
    MainFormHooks().OpenPicker(*MainForm, MainForm->imgProfileField);
    x11_.Settle(100);
    TProfilePicker* picker = proform->Picker();
    ASSERT_NE(picker, nullptr);
    picker->PickerShownProfile = 0;
    picker->PickerHotFormat = 1;
    picker->ChooseHotPreset();
    MainForm->RefreshQueue();
    shoot("queue-failed-then-ready");
    const TMediaFile& after = app.MediaFiles[0];
    EXPECT_EQ(after.FormatInd, 1);
    EXPECT_EQ(after.Status, TranslateText("Ready"));
    EXPECT_EQ(after.StatusS, -1.0f) << "the failure's cross stays beside \"Ready\"";
    EXPECT_FALSE(after.StatusFailed);
    EXPECT_EQ(after.StatusReason, "");
    app.MediaFiles.clear();
    MainForm->RefreshQueue();
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLooksX11, ::testing::Values("en", "es"));

}  // namespace
