// The profile picker on the fake clock: the category highlight follows the
// mouse at once, the preset list 500 ms after it settles, and moving into
// the preset list sooner brings the listed category back; custom presets
// are renamed and removed (renumbering the items that use them); choosing
// a preset sets the selected item's.
#include "app/core/ErrorReport.h"
#include "app/windows/GridPalette.h"
#include "app/windows/ProfilePicker.h"
#include "app/windows/QueueItemOps.h"
#include "app/windows/SettingsForm.h"
#include "platform/gui/ExtCtrls.h"

#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace windowstest;

class ProfilePicker : public TWindowsTest {
protected:
    void SetUp() override
    {
        TWindowsTest::SetUp();
        profiles = Make<TspSkinStringGrid>(Form, 0, 0, 147, 400);
        formats = Make<TspSkinStringGrid>(Form, 150, 0, 370, 400);
        timer = new TTimer(Owner);
        picker = std::make_unique<TProfilePicker>(profiles, formats, timer);
        picker->SetUpGrids();
        edit = controlstest::Solid(16, 16, clBlue);
        remove = controlstest::Solid(16, 16, clRed);
        for (int i = 0; i < 4; ++i)
            picker->EditRemoveImages[i] = i % 2 == 0 ? edit.get() : remove.get();
        picker->SelectedRow = [this] { return selectedRow; };
        picker->OnChosen = [this] { ++chosen; };
        picker->OnPresetsChanged = [this] { ++changed; };
        Pump();
    }
    void TearDown() override
    {
        picker.reset();
        TWindowsTest::TearDown();
    }
    void Show(int p, int f)
    {
        App().CurrentProfileIndex = p;
        App().CurrentFormatIndex = f;
        picker->FormShow(nullptr);
        Pump();
    }
    void OverCategory(int row)
    {
        const TRect r = profiles->CellRect(0, row);
        picker->sgProfilesMouseMove(profiles, {}, r.left + 20, r.top + 10);
        Pump();
    }
    void OverPreset(int x, int y)
    {
        picker->sgFormatsMouseMove(formats, {}, x, y);
        Pump();
    }
    void Wait(int ms)
    {
        Clock.Advance(static_cast<std::uint64_t>(ms));
        Pump();
    }
    // The custom presets' button places, after the hot row was painted.
    void HoverHotCustomRow(int row)
    {
        const TRect r = formats->CellRect(0, row);
        OverPreset(r.left + 60, r.top + 30);
        formats->Repaint();
        Pump();
    }

    TspSkinStringGrid* profiles = nullptr;
    TspSkinStringGrid* formats = nullptr;
    TTimer* timer = nullptr;
    std::unique_ptr<TProfilePicker> picker;
    std::unique_ptr<TBitmap> edit, remove;
    int selectedRow = 1;
    int chosen = 0, changed = 0;
};

TEST_F(ProfilePicker, HighlightAtOnceListAfterTheMouseSettles)
{
    Show(0, 1);
    EXPECT_EQ(profiles->RowCount(), 3);
    EXPECT_EQ(formats->RowCount(), 2);
    EXPECT_EQ(picker->PickerHotFormat, 1);
    OverCategory(1);
    EXPECT_EQ(picker->PickerShownProfile, 1);  // at once
    Wait(300);
    OverCategory(2);  // a new category restarts the delay
    EXPECT_EQ(picker->PickerShownProfile, 2);
    Wait(499);
    EXPECT_EQ(formats->RowCount(), 2);  // still the first category's list
    EXPECT_EQ(picker->PickerListedProfile, 0);
    Wait(1);
    EXPECT_EQ(picker->PickerListedProfile, 2);
    EXPECT_EQ(formats->RowCount(), 3);
    EXPECT_EQ(picker->PickerHotFormat, -1);
    // Staying over the same category does not restart anything.
    OverCategory(2);
    EXPECT_EQ(picker->PickerShownProfile, 2);
}

TEST_F(ProfilePicker, AnotherCategoryIsListedFromItsFirstPreset)
{
    // Long lists: more presets than the list shows at once.
    for (int p : {0, 2}) {
        auto& formats = App().Profiles[static_cast<std::size_t>(p)].Formats;
        while (formats.size() < 30)
            formats.push_back(formats.front());
    }
    Show(0, 29);
    ASSERT_GT(formats->TopRow(), 0);  // the current preset is in view
    OverCategory(2);
    Wait(500);
    EXPECT_EQ(picker->PickerListedProfile, 2);
    EXPECT_EQ(formats->TopRow(), 0);
}

TEST_F(ProfilePicker, EnteringThePresetsSoonerBringsTheListedCategoryBack)
{
    Show(0, 0);
    OverCategory(2);
    Wait(200);
    OverPreset(50, 20);
    EXPECT_EQ(picker->PickerShownProfile, 0);
    EXPECT_FALSE(timer->Enabled());
    Wait(1000);
    EXPECT_EQ(picker->PickerListedProfile, 0);
    EXPECT_EQ(formats->RowCount(), 2);
    EXPECT_EQ(picker->PickerHotFormat, 0);
    // Hiding stops a pending switch.
    OverCategory(1);
    picker->FormHide(nullptr);
    Wait(1000);
    EXPECT_EQ(picker->PickerListedProfile, 0);
}

TEST_F(ProfilePicker, AnEmptyCategoryShowsNoPresets)
{
    App().Profiles.push_back(TProfile{"Empty", "9", "none", {}});
    Show(0, 0);
    OverCategory(3);
    Wait(500);
    EXPECT_EQ(picker->PickerListedProfile, 3);
    OverPreset(50, 20);
    EXPECT_EQ(picker->PickerHotFormat, -1);
    picker->sgFormatsClick(nullptr);  // nothing to choose
    EXPECT_EQ(chosen, 0);
}

// A picture whose drawing fails.
class TPickerBrokenPicture : public TGraphic {
public:
    bool Empty() const override { return false; }
    int Width() const override { return 16; }
    int Height() const override { return 16; }
    void SetSize(int, int) override {}
    void Draw(TCanvas*, const TRect&) override { throw Exception("broken picture"); }
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
};

TEST_F(ProfilePicker, APaintingFailureIsReportedWithItsGridsMark)
{
    TPickerBrokenPicture broken;
    picker->imgArrow = picker->imgArrowOver = &broken;
    for (int i = 0; i < 4; ++i)
        picker->EditRemoveImages[i] = &broken;
    Show(App().CustomProfileIndex, 0);
    App().RecentFormatIndex = 1;
    picker->PickerShownProfile = App().CustomProfileIndex;
    picker->PickerHotFormat = 0;
    ClearPendingReports();
    picker->sgProfilesDrawCell(profiles, 0, 0, TRect(0, 0, 147, 27), {});
    picker->sgFormatsDrawCell(formats, 0, 0, TRect(0, 0, 350, 57), {});
    const std::string text = "Error Drawing Cell: profile " + std::to_string(App().CustomProfileIndex) + ", format 1";
    ASSERT_EQ(PendingReports().size(), 2u);
    EXPECT_EQ(PendingReports()[0].Mark, "CLM_ProfileDrawCell");
    EXPECT_EQ(PendingReports()[0].Message, text);
    EXPECT_EQ(PendingReports()[1].Mark, "CLM_FormatsDrawCell");
    EXPECT_EQ(PendingReports()[1].Message, text);
    ClearPendingReports();
    picker->imgArrow = picker->imgArrowOver = nullptr;
}

TEST_F(ProfilePicker, ChoosingAPresetSetsTheSelectedItem)
{
    TMediaFile done = Item("done");
    done.StatusS = 100;
    done.Status = "Done";
    App().MediaFiles.push_back(Item("a"));
    App().MediaFiles.push_back(std::move(done));
    selectedRow = 2;
    Show(0, 0);
    OverCategory(1);
    Wait(500);
    OverPreset(50, 20);
    EXPECT_EQ(picker->PickerHotFormat, 0);
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(chosen, 1);
    const TMediaFile& item = App().MediaFiles[1];
    EXPECT_EQ(item.ProfileInd, 1);
    EXPECT_EQ(item.FormatInd, 0);
    EXPECT_EQ(item.Status, "Ready");
    EXPECT_EQ(item.StatusS, 100);  // the converted picture stays
    EXPECT_NEAR(item.EstimatedSize, 128.0 / 8 * 90 / 1024, 1e-9);
    EXPECT_EQ(App().MediaFiles[0].ProfileInd, 0);
    EXPECT_EQ(App().CurrentProfileIndex, 1);
    EXPECT_EQ(App().RecentProfileIndex, 1);
    // Join mode gives every part the preset chosen for a part; a row
    // outside the join keeps its own.
    picker->JoinAllVideos = [] { return true; };
    App().MediaFiles[1].InJoin = true;
    App().MediaFiles.push_back(Item("b"));
    App().MediaFiles[2].InJoin = true;
    const int outsideProfile = App().MediaFiles[0].ProfileInd, outsideFormat = App().MediaFiles[0].FormatInd;
    OverCategory(0);
    Wait(500);
    OverPreset(50, 57 + 20);
    picker->sgFormatsClick(nullptr);
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(App().MediaFiles[i].ProfileInd, 0) << i;
        EXPECT_EQ(App().MediaFiles[i].FormatInd, 1) << i;
    }
    EXPECT_EQ(App().MediaFiles[0].ProfileInd, outsideProfile);
    EXPECT_EQ(App().MediaFiles[0].FormatInd, outsideFormat);
    EXPECT_NE(outsideFormat, 1);
}

// A row an earlier run left failed, stopped or warned, given another preset
// in the picker, is ready for a new try: the word "Ready" with the look of a
// new row (no cross, no picture) and no hint of the old outcome. A converted
// row keeps its converted picture (above).
TEST_F(ProfilePicker, ChoosingAPresetForARowARunLeftMakesItReadyInWordAndLook)
{
    struct Case {
        const char* Name;
        float S;
        const char* Status;
        bool Failed;
    } cases[] = {{"failed", -2.0f, "Failed", true},
                 {"stopped", -2.0f, "Cancelled", false},
                 {"warned", WarningStatus, "Warning", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        App().MediaFiles.clear();
        TMediaFile item = Item("clip");
        item.StatusS = c.S;
        item.Status = c.Status;
        item.StatusReason = "what the run said";
        item.StatusFailed = c.Failed;
        App().MediaFiles.push_back(std::move(item));
        selectedRow = 1;
        Show(0, 0);
        OverCategory(1);
        Wait(500);
        OverPreset(50, 20);
        picker->sgFormatsClick(nullptr);
        const TMediaFile& chosenItem = App().MediaFiles[0];
        EXPECT_EQ(chosenItem.ProfileInd, 1);
        EXPECT_EQ(chosenItem.Status, "Ready");
        EXPECT_EQ(chosenItem.StatusS, -1.0f) << "the picture of the old outcome stays beside \"Ready\"";
        EXPECT_FALSE(chosenItem.StatusFailed);
        EXPECT_EQ(TQueueItemOps::RowHint(chosenItem), "") << "the hint tells the old outcome";
    }
}

TEST_F(ProfilePicker, RenamingACustomPreset)
{
    std::string answer;
    bool ok = true;
    picker->AskTitle = [&](const std::string& caption, const std::string& prompt, std::string& value) {
        EXPECT_EQ(caption, "Rename profile");
        EXPECT_EQ(prompt, "New title:");
        EXPECT_EQ(value, "Mine B");
        value = answer;
        return ok;
    };
    Show(2, 1);
    HoverHotCustomRow(1);
    ASSERT_EQ(picker->PickerButtonWidth, 16);
    const int x = picker->PickerEditButtonX + 8, y = picker->PickerEditButtonY + 8;
    OverPreset(x, y);
    answer = "";  // an empty answer keeps the old title
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(App().Profiles[2].Formats[1].Title, "Mine B");
    ok = false;  // cancelled
    answer = "Other";
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(App().Profiles[2].Formats[1].Title, "Mine B");
    ok = true;
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(App().Profiles[2].Formats[1].Title, "Other");
    EXPECT_EQ(chosen, 0);  // the picker stays open
    // On the button's edge is not inside it: a click there chooses the preset.
    OverPreset(picker->PickerEditButtonX, picker->PickerEditButtonY + 8);
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(chosen, 1);
}

TEST_F(ProfilePicker, RemovingACustomPresetRenumbers)
{
    // Each row as a run left it: failed, with its reason.
    for (int f : {0, 1, 2}) {
        TMediaFile item = Item("uses" + std::to_string(f));
        item.ProfileInd = 2;
        item.FormatInd = f;
        item.StatusS = -2.0f;
        item.Status = "Failed";
        item.StatusReason = "what the run said";
        item.StatusFailed = true;
        App().MediaFiles.push_back(std::move(item));
    }
    std::string asked;
    bool yes = false;
    picker->ConfirmYes = [&](const std::string& text) {
        asked = text;
        return yes;
    };
    Show(2, 1);  // the current preset is "Mine B"
    HoverHotCustomRow(0);
    OverPreset(picker->PickerRemoveButtonX + 8, picker->PickerRemoveButtonY + 8);
    picker->sgFormatsClick(nullptr);  // No
    EXPECT_EQ(asked, "Remove profile Mine A");
    EXPECT_EQ(App().Profiles[2].Formats.size(), 3u);
    // In Spanish the question is Spanish, the title the user gave stays.
    App().TranslationTable = {{"Remove profile"}, {"Quitar el perfil"}};
    App().ShownLanguageIndex = 1;
    picker->sgFormatsClick(nullptr);  // No
    EXPECT_EQ(asked, "Quitar el perfil Mine A");
    App().TranslationTable.clear();
    App().ShownLanguageIndex = 0;
    yes = true;
    picker->sgFormatsClick(nullptr);
    const auto& custom = App().Profiles[2].Formats;
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_EQ(custom[0].Title, "Mine B");
    EXPECT_EQ(custom[1].Title, "Mine C");
    EXPECT_EQ(App().MediaFiles[0].ProfileInd, 0);  // used the removed one
    EXPECT_EQ(App().MediaFiles[0].FormatInd, 0);
    EXPECT_EQ(App().MediaFiles[1].FormatInd, 0);
    EXPECT_EQ(App().MediaFiles[2].FormatInd, 1);
    // The row given another preset is ready in word and look; the rows
    // renumbered keep their presets and what the run left.
    EXPECT_EQ(App().MediaFiles[0].Status, "Ready");
    EXPECT_EQ(App().MediaFiles[0].StatusS, -1.0f);
    EXPECT_EQ(App().MediaFiles[0].StatusReason, "");
    EXPECT_FALSE(App().MediaFiles[0].StatusFailed);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(App().MediaFiles[i].Status, "Failed") << i;
        EXPECT_EQ(App().MediaFiles[i].StatusReason, "what the run said") << i;
    }
    EXPECT_EQ(App().CurrentFormatIndex, 0);
    EXPECT_EQ(App().RecentFormatIndex, 0);
    EXPECT_EQ(App().LastEditedProfileIndex, -1);
    EXPECT_EQ(formats->RowCount(), 2);
    EXPECT_EQ(chosen, 0);  // stays open
    // Removing the current preset moves its items to the first preset and closes.
    HoverHotCustomRow(0);
    EXPECT_EQ(picker->PickerHotFormat, 0);
    OverPreset(picker->PickerRemoveButtonX + 8, picker->PickerRemoveButtonY + 8);
    picker->sgFormatsClick(nullptr);
    EXPECT_EQ(App().Profiles[2].Formats.size(), 1u);
    EXPECT_EQ(App().MediaFiles[1].ProfileInd, 0);
    EXPECT_EQ(App().MediaFiles[2].ProfileInd, 2);
    EXPECT_EQ(App().MediaFiles[2].FormatInd, 0);
    EXPECT_EQ(App().CurrentProfileIndex, 0);
    EXPECT_EQ(App().CurrentFormatIndex, 0);
    EXPECT_EQ(chosen, 1);
}

TEST_F(ProfilePicker, PaintsWithTheGeneratedSkinAndWithout)
{
    auto skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    profiles->SetSkinData(skin.get());
    formats->SetSkinData(skin.get());
    Show(2, 1);
    HoverHotCustomRow(1);
    // With the skin the picker takes the skin grid's dark colours: the shown
    // category and the hot preset are lifted from the dark rows.
    const TGridPalette dark = GridPalette(*profiles);
    EXPECT_EQ(Pixel(profiles, 8, 2 * 27 + 13), ColorToRGB(dark.Highlight));  // the shown category
    EXPECT_EQ(PixelNow(profiles, 8, 13), ColorToRGB(dark.Row));
    EXPECT_EQ(PixelNow(formats, picker->PickerRemoveButtonX + 2, picker->PickerRemoveButtonY + 2), ColorToRGB(clRed));
    EXPECT_EQ(PixelNow(formats, 8, 57 + 30), ColorToRGB(dark.Highlight));  // the hot preset
    const COLORREF row = ColorToRGB(dark.Row);
    EXPECT_LT(GetRValue(row) + GetGValue(row) + GetBValue(row), 3 * 80);
    profiles->SetSkinData(nullptr);
    formats->SetSkinData(nullptr);
    EXPECT_EQ(Pixel(profiles, 8, 2 * 27 + 13), ColorToRGB(static_cast<TColor>(0xDDDDDD)));
    const TPoint o = profiles->ClientToScreen(TPoint(0, 0));
    controlstest::ShootScreen(TRect(o.x, o.y, o.x + 520, o.y + 200), "profile-picker.png");
}

}  // namespace

#include "app/windows/ProfilePickerForm.h"

namespace {

using namespace windowstest;

class ProfilePickerWindow : public TWindowsTest {};

// The window from its description: the grids laid out, the delay timer
// bound, and the category switch driven by the real pointer.
TEST_F(ProfilePickerWindow, BuiltFromItsDescription)
{
    Tproform::RegisterClasses();
    Tproform* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->sgProfiles->ColWidths(0), 146);
    EXPECT_EQ(form->sgFormats->DefaultRowHeight(), 57);
    EXPECT_EQ(form->ProfileChangeDelayTimer->Interval(), 500u);
    App().CurrentProfileIndex = 0;
    App().CurrentFormatIndex = 1;
    form->Show();
    Pump();
    EXPECT_EQ(form->Picker()->PickerHotFormat, 1);
    EXPECT_EQ(form->sgFormats->RowCount(), 2);
    const TRect cell = form->sgProfiles->CellRect(0, 2);
    MoveTo(form->sgProfiles, cell.left + 30, cell.top + 10);
    EXPECT_EQ(form->Picker()->PickerShownProfile, 2);
    Clock.Advance(500);
    Pump();
    EXPECT_EQ(form->sgFormats->RowCount(), 3);
    form->Hide();
    Pump();
    EXPECT_FALSE(form->ProfileChangeDelayTimer->Enabled());
    form->Free();
}

}  // namespace
