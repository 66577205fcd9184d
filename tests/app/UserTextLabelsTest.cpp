// The program's labels that show a user's text (the file being loaded, the
// chosen preset's title, a report's message naming a file) show an "&" in it
// as written, in English and Spanish: the label lays the text out as wide as
// it is written. Pictures: user-text-<language>-<window>.png.
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/ErrorForm.h"
#include "app/windows/LoadForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowQueue.h"
#include "app/windows/ParamGrid.h"
#include "skin/lists/DialogsTestSupport.h"
#include "skin/lists/UserTextSupport.h"
#include "support/TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs each test once per language; the parameter is the language code, which also goes into the
// picture names so that the runs don't overwrite each other's files.
class UserTextLabels : public tarnello::test::ProgramWindowsTest {
protected:
    std::string Shot(const std::string& Window) const
    {
        return "user-text-" + std::string(GetParam()) + "-" + Window + ".png";
    }
    void Save(TCustomForm* F, const std::string& Window) const
    {
        // The picture is taken from the screen area the form covers, so the form must be showing
        // and its drawing finished before the area is saved.
        F->Repaint();
        HeadlessBackend().BringUpToDate();
        tarnello::test::SaveScreenArea(F->Left(), F->Top(), F->Width(), F->Height(), Shot(Window));
    }
};

// A label that took "&" as a shortcut mark would drop it and underline the next letter, making the
// laid out text narrower than the written one. Comparing the two widths catches this without
// reading pixels.
TEST_P(UserTextLabels, ALabelShowsAnAmpersandInAUsersTextAsWritten)
{
    // The defaults differ and are negative, so a case that never measures its label fails both
    // checks at the end.
    struct TWidths {
        int Shown = -1;
        int Written = -2;
    };
    const auto widths = [](TspSkinStdLabel* L) {
        return TWidths{usertext::LaidOutWidth(L), usertext::AsWrittenWidth(L)};
    };
    struct TCase {
        const char* Name;
        std::function<TWidths()> Run;
    };
    const std::vector<TCase> cases = {
        {"the loading window's file",
         [&] {
             LoadForm->Show();
             LoadForm->ShowProgress(TranslateText("Loading") + " /videos/Salt & Pepper.mp4", 40);
             Pump();
             Save(LoadForm, "loading");
             // Measured while the window is still showing; it is then hidden before the next case
             // opens its own.
             const TWidths w = widths(LoadForm->VideoTitleLabel);
             LoadForm->Hide();
             return w;
         }},
        {"the main window's preset title",
         [&] {
             TFormat* preset = CurrentPreset();
             // The comma expression records the failure and still returns a value, the default
             // widths, as the lambda must.
             if (!preset)
                 return ADD_FAILURE() << "no preset chosen", TWidths{};
             // The title is changed in the preset itself, and the label only picks it up through
             // ShowCurrentPreset.
             preset->Title = "Salt & Pepper 720p";
             ShowCurrentPreset(*MainForm);
             MainForm->Show();
             Pump();
             Save(MainForm, "main");
             return widths(MainForm->lblProfile);
         }},
        {"the error window's message",
         [&] {
             TWidths w;
             // ShowReport runs the window modally, so the measuring and the picture happen in this
             // callback while it is open. Setting the modal result closes the window and lets
             // ShowReport return; w is captured by reference to carry the widths out.
             liststest::TModalDriver driver({[&](TCustomForm* f) {
                 w = widths(ErrorForm->lblErrorText);
                 Save(f, "error");
                 f->SetModalResult(mrCancel);
             }});
             ErrorForm->ShowReport("Access violation while reading /videos/Salt & Pepper.mp4");
             return w;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TWidths w = c.Run();
        // Without this check, a label that laid out nothing could pass with two equal widths of 0.
        EXPECT_GT(w.Shown, 0);
        EXPECT_EQ(w.Shown, w.Written);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, UserTextLabels, ::testing::Values("en", "es"));

}  // namespace
