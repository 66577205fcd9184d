// The output panel: the never-shown settings form and its refill, the
// parameter grid (rows, folding, pictures, values typed and chosen) on the
// memory screen with the generated skin and without one, and the commands
// that save, apply and choose.
#include "app/windows/OutputPanel.h"
#include "app/core/MediaQueue.h"
#include "app/windows/ParamGrid.h"
#include "app/windows/SettingsForm.h"
#include "skin/lists/SkinEdits.h"

#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace windowstest;

// Three distinct solid colours, so that reading one pixel tells which of the three pictures the
// grid drew.
constexpr TColor kPlus = static_cast<TColor>(0x00A000);
constexpr TColor kMinus = static_cast<TColor>(0x0000C0);
constexpr TColor kNone = static_cast<TColor>(0xC000C0);

// Fixture with one parameter grid over the shared state in App(). Tests change the current indices
// or a preset, FillSettingsForm carries that state into the form's lists, and the parameter grid
// reads and edits the preset by row and column. Its pointers to the grid, the form and the
// pictures are borrowed, which decides the order of teardown.
class OutputPanel : public TWindowsTest {
protected:
    void SetUp() override
    {
        TWindowsTest::SetUp();
        Tsettingsform::RegisterClasses();
        Application->CreateForm(settings);
        ASSERT_NE(settings, nullptr);
        // FillSettingsForm takes no argument, so the global must name the very form the tests look
        // at.
        ASSERT_EQ(settingsform, settings);
        plus = controlstest::Solid(9, 9, kPlus);
        minus = controlstest::Solid(9, 9, kMinus);
        none = controlstest::Solid(9, 9, kNone);
        grid = Make<TspSkinStringGrid>(Form, 10, 10, 400, 300);
        params = std::make_unique<TParamGrid>(grid, settings);
        // The pictures stay owned by the fixture and are set before the grid is set up and first
        // painted.
        params->imgPlus = plus.get();
        params->imgMinus = minus.get();
        params->imgnone = none.get();
        params->SetUpGrid();
        FillSettingsForm();
        Pump();
    }
    void TearDown() override
    {
        // It holds plain pointers to the grid and the settings form, so it goes while both still
        // exist.
        params.reset();
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the form may never have
        // been created.
        if (settings)
            settings->Free();
        TWindowsTest::TearDown();
    }
    // Makes format f of profile p current. The indices alone change nothing on show: the form is
    // refilled and the rows are recomputed afterwards. Neither index is checked here, and one test
    // passes a profile beyond the table on purpose.
    void Choose(int p, int f)
    {
        App().CurrentProfileIndex = p;
        App().CurrentFormatIndex = f;
        FillSettingsForm();
        params->RecomputeRows();
    }
    // Refers straight into the shared tables, so assigning through it changes the preset itself.
    // The indices must exist, unlike those given to Choose.
    TFormat& Preset(int p, int f) { return App().Profiles[static_cast<std::size_t>(p)].Formats[static_cast<std::size_t>(f)]; }

    Tsettingsform* settings = nullptr;
    std::unique_ptr<TBitmap> plus, minus, none;
    TspSkinStringGrid* grid = nullptr;
    std::unique_ptr<TParamGrid> params;
};

TEST_F(OutputPanel, SettingsFormHoldsTheCurrentPresetsLists)
{
    EXPECT_FALSE(settings->Visible());
    EXPECT_EQ(settings->Caption(), "Profile Settings");
    EXPECT_EQ(settings->edProfile->Text(), "MP4 Video");
    EXPECT_EQ(settings->cmbVideoResolution->Text(), "640*480");
    EXPECT_EQ(settings->cmbVideoResolution->Items()->Count(), 2);
    EXPECT_EQ(settings->cmbVideoEncoder->Text(), "H.264");
    EXPECT_EQ(settings->cmbVideoBitRate->ItemIndex(), 0);
    EXPECT_EQ(settings->cmbChannel->Text(), "Stereo");
    // A value differing in case is still found; a list without "$" selects nothing.
    Preset(0, 0).AudioCodecName = "LIBMP3LAME";
    // A list holds its values, each ended by "$", and then the shown texts split at commas. This
    // one has two texts and no values, so the box gets two items but no value can match. The bit
    // rates below have the values 128000 and 192000 with the texts "128 kbps" and "".
    Preset(0, 0).SampleRates = "44100 Hz,48000 Hz";
    Preset(0, 0).AudioBitRates = "128000$192000$128 kbps,";
    Preset(0, 0).Width.clear();
    Preset(0, 0).Height.clear();
    FillSettingsForm();
    EXPECT_EQ(settings->cmbAudioEncoder->ItemIndex(), 1);
    EXPECT_EQ(settings->cmbSampleRate->ItemIndex(), -1);
    EXPECT_EQ(settings->cmbSampleRate->Items()->Count(), 2);
    EXPECT_EQ(settings->cmbAudioBitRate->Items()->Get(1), "");  // the empty last entry
    EXPECT_EQ(settings->cmbVideoResolution->Text(), "");       // "*" alone shows nothing
    // Indices beyond the tables empty the form instead of failing.
    Choose(7, 0);
    EXPECT_EQ(settings->cmbVideoEncoder->Items()->Count(), 0);
}

TEST_F(OutputPanel, RowsAndFolding)
{
    // Row 0 heads the video group with its parameters in rows 1 to 4; row 5 heads the audio group
    // with rows 6 to 9.
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(params->RowKind(0), TParamRow::VideoHeader);
    EXPECT_EQ(params->RowKind(1), TParamRow::Resolution);
    EXPECT_EQ(params->RowKind(5), TParamRow::AudioHeader);
    EXPECT_EQ(params->RowKind(9), TParamRow::Channels);
    // Minus pictures at left + 2, top + 8 of the header rows.
    EXPECT_EQ(Pixel(grid, 2, 8), ColorToRGB(kMinus));
    // Rows are 26 pixels apart, so row 5 starts at 130 and its picture is read at 138. The next
    // check reads y 28, two pixels into row 1.
    EXPECT_EQ(PixelNow(grid, 2, 5 * 26 + 8), ColorToRGB(kMinus));
    EXPECT_EQ(PixelNow(grid, 30, 26 + 2), ColorToRGB(static_cast<TColor>(0xF6F6F6)));  // odd row grey
    // Folding the video group by a click on its header's box.
    params->ClickFoldColumn(0, 0);
    EXPECT_TRUE(params->VideoParametersCollapsed);
    // Four video rows go, 10 - 4 = 6, and everything below moves up by four: the audio header from
    // row 5 to 1, the sample rate from 6 to 2. Row numbers therefore hold only for the current
    // folding.
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(params->ParamAudioHeaderRow, 1);
    EXPECT_EQ(params->RowKind(2), TParamRow::SampleRate);
    EXPECT_EQ(Pixel(grid, 2, 8), ColorToRGB(kPlus));
    // Folding the audio group too leaves the two headers.
    params->ClickFoldColumn(0, 1);
    EXPECT_EQ(grid->RowCount(), 2);
    params->ClickFoldColumn(1, 1);  // the name column folds nothing
    EXPECT_EQ(grid->RowCount(), 2);
    // Audio is unfolded first, while its header is still row 1; with the video group open that
    // header would be row 5.
    params->ClickFoldColumn(0, 1);
    params->ClickFoldColumn(0, 0);
    EXPECT_EQ(grid->RowCount(), 10);
}

TEST_F(OutputPanel, AudioOnlyPresetShowsTheNonePicture)
{
    Choose(1, 0);
    // The video header stays but has no parameter rows, so the audio header follows at row 1 with
    // its four rows.
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(Pixel(grid, 2, 8), ColorToRGB(kNone));
    params->ClickFoldColumn(0, 0);  // cannot be unfolded
    // The flag records folding by the user, not the absence of video rows, so the row count cannot
    // be told from it alone.
    EXPECT_FALSE(params->VideoParametersCollapsed);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(params->RowKind(1), TParamRow::AudioHeader);
}

TEST_F(OutputPanel, TheSameAsSourceEntryLeavesTheSizeEmpty)
{
    // The value "*" is paired with the text "Same as source". A size is matched as width, "*",
    // height, so two empty sides give "*" and find that entry.
    Preset(0, 0).Resolutions = "*$640*480$Same as source,640*480";
    const struct {
        const char* Typed;
        const char* Width;
        const char* Height;
        const char* Shown;
    } cases[] = {{"Same as source", "", "", "Same as source"}, {"640*480", "640", "480", "640*480"},
                 {"*", "", "", "Same as source"}};
    // The order matters: the middle case stores 640 and 480, so the last one shows that "*" really
    // clears both sides again.
    for (const auto& c : cases) {
        // Row 1 is the resolution. Index -1 means no list entry was picked, and for this editable
        // row the typed text is taken instead.
        ASSERT_TRUE(params->cmbParamsCloseUp(1, c.Typed, -1)) << c.Typed;
        EXPECT_EQ(Preset(0, 0).Width, c.Width) << c.Typed;
        EXPECT_EQ(Preset(0, 0).Height, c.Height) << c.Typed;
        EXPECT_EQ(settings->cmbVideoResolution->Text(), c.Shown) << c.Typed;
    }
}

TEST_F(OutputPanel, ResolutionIsStoredAsTyped)
{
    struct Case {
        const char* Typed;
        const char* Width;
        const char* Height;
    } cases[] = {{"1280*720", "1280", "720"}, {"720", "-1", "-1"}, {"1*2*3", "1", "3"}, {"wide*tall", "wide", "tall"}};
    // Nothing checks for numbers. The width is the text before the first "*" and the height the
    // text after the last, so "1*2*3" gives 1 and 3 and loses the 2; without a "*" both become
    // "-1".
    for (const Case& c : cases) {
        ASSERT_TRUE(params->cmbParamsCloseUp(1, c.Typed, -1)) << c.Typed;
        EXPECT_EQ(Preset(0, 0).Width, c.Width);
        EXPECT_EQ(Preset(0, 0).Height, c.Height);
    }
    // A stored value also marks its preset as the last edited one, the mark SaveCustomProfile
    // clears.
    EXPECT_EQ(App().LastEditedProfileIndex, 0);
    EXPECT_EQ(App().LastEditedFormatIndex, 0);
    EXPECT_EQ(settings->cmbVideoResolution->Text(), "wide*tall");
}

TEST_F(OutputPanel, ChosenValuesGoIntoThePreset)
{
    App().MediaFiles.push_back(Item("clip"));
    // Zeroed so that the size checked below can only come from the recalculation.
    App().MediaFiles[0].EstimatedSize = 0;
    ASSERT_TRUE(params->cmbParamsCloseUp(3, "", 1));  // video bit rate: 2 Mbps
    EXPECT_EQ(Preset(0, 0).VideoBitRate, "2000000");
    // Video gives 2000 / 8 * 90 = 22500 and the unchanged audio rate 128 / 8 * 90 = 1440; 23940 /
    // 1024 is about 23.38.
    EXPECT_NEAR(App().MediaFiles[0].EstimatedSize, (2000.0 / 8 * 90 + 128.0 / 8 * 90) / 1024, 1e-9);
    EXPECT_EQ(settings->cmbVideoBitRate->ItemIndex(), 1);
    ASSERT_TRUE(params->cmbParamsCloseUp(9, "", 0));  // channels: mono
    EXPECT_EQ(Preset(0, 0).Channel, "1");
    // No chosen entry, or one beyond the list: nothing changes.
    EXPECT_FALSE(params->cmbParamsCloseUp(7, "", -1));
    EXPECT_FALSE(params->cmbParamsCloseUp(7, "", 5));
    EXPECT_EQ(Preset(0, 0).AudioCodecName, "aac");
    // A folded group takes no values.
    params->ClickFoldColumn(0, 0);
    // With the video group folded, row 1 is the audio header, so the text has no parameter to go
    // to.
    EXPECT_FALSE(params->cmbParamsCloseUp(1, "1*1", -1));
    EXPECT_EQ(Preset(0, 0).Width, "640");
}

TEST_F(OutputPanel, DropDownPlacesItselfOverTheValueCell)
{
    // Column 0 is for folding and gets no drop-down; columns 1 and 2 of a parameter row both open
    // it.
    EXPECT_FALSE(params->ParamGridSelectCell(0, 1));
    EXPECT_FALSE(params->ParamGridSelectCell(2, 0));  // a header
    auto res = params->ParamGridSelectCell(2, 1);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->Editable);
    EXPECT_EQ(res->Text, "640*480");
    const TRect cell = grid->CellRect(2, 1);
    // The bounds are in the form's coordinates: the grid stands at 10, 10, and the box starts one
    // pixel inside the cell.
    EXPECT_EQ(res->Bounds.left, 10 + cell.left + 1);
    EXPECT_EQ(res->Bounds.top, 10 + cell.top + 1);
    EXPECT_EQ(res->Bounds.right - res->Bounds.left, cell.right - cell.left + 1);
    auto enc = params->ParamGridSelectCell(1, 2);
    ASSERT_TRUE(enc);
    // An encoder must be picked from the list, whereas a resolution may be typed.
    EXPECT_FALSE(enc->Editable);
    EXPECT_EQ(enc->Items, (std::vector<std::string>{"H.264", "MPEG-4"}));
    EXPECT_EQ(enc->ItemIndex, 0);
}

// Skinned, the resolution box's text field lies over the box's picture: a
// click on it still puts the caret there, and what is typed goes in.
TEST_F(OutputPanel, TheSkinnedResolutionBoxTakesAClickAndTyping)
{
    auto skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    TspSkinComboBox* box = settings->cmbVideoResolution;
    box->SetSkinData(skin.get());
    settings->Show();
    Pump();
    ASSERT_NE(box->FEdit, nullptr);
    // Two pixels in from the left at half height, turned into screen coordinates for the simulated
    // click.
    const TPoint p = box->FEdit->ClientToScreen(TPoint(2, box->FEdit->Height() / 2));
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_EQ(FindControl(GetFocus()), box->FEdit);
    // The old text goes key by key from its end.
    HeadlessKeyPress(VK_END);
    // The length is read once, before the first key, because the text shrinks as the loop runs.
    for (std::size_t i = box->Text().size(); i > 0; --i)
        HeadlessKeyPress(VK_BACK);
    HeadlessTypeText("320*240");
    Pump();
    EXPECT_EQ(box->Text(), "320*240");
    settings->Hide();
    // The skin is local to this test while the box lives on until TearDown, so the box must let go
    // of it here.
    box->SetSkinData(nullptr);
}

TEST_F(OutputPanel, WithTheGeneratedSkinAndWithout)
{
    auto skin = LoadSkinNew();
    ASSERT_TRUE(skin);
    grid->SetSkinData(skin.get());
    Pump();
    EXPECT_EQ(Pixel(grid, 2, 8), ColorToRGB(kMinus));
    // The area is the first 150 pixels of the value column in row 1, from y 26 to 52. A pixel that
    // differs from the odd row's grey shows that something was written there.
    EXPECT_GT(CountOther(grid, TRect(grid->ColWidths(0) + grid->ColWidths(1), 26, grid->ColWidths(0) + grid->ColWidths(1) + 150, 52),
                         ColorToRGB(static_cast<TColor>(0xF6F6F6))),
              0);  // the value text
    grid->SetSkinData(nullptr);
    grid->ChangeSkinData();
    EXPECT_EQ(Pixel(grid, 2, 8), ColorToRGB(kMinus));
}

TEST_F(OutputPanel, SaveCustomProfile)
{
    App().MediaFiles.push_back(Item("a"));
    App().MediaFiles.push_back(Item("b"));
    // Marks the first preset as edited; the new one takes over its bit rate, and its title is the
    // suggestion in the box.
    App().LastEditedProfileIndex = 0;
    App().LastEditedFormatIndex = 0;
    const auto before = App().Profiles[2].Formats.size();
    std::string askedCaption, askedPrompt;
    // Cancel creates nothing, whatever the box holds.
    EXPECT_EQ(SaveCustomProfile([&](const std::string& c, const std::string& p, std::string& v) {
                  askedCaption = c;
                  askedPrompt = p;
                  EXPECT_EQ(v, "MP4 Video");
                  return false;
              }, 2),
              -1);
    EXPECT_EQ(askedCaption, "Save custom profile");
    EXPECT_EQ(askedPrompt, "Title:");
    EXPECT_EQ(App().Profiles[2].Formats.size(), before);
    // An empty title creates nothing either.
    EXPECT_EQ(SaveCustomProfile([](const std::string&, const std::string&, std::string& v) {
                  v.clear();
                  return true;
              }, 2),
              -1);
    EXPECT_EQ(App().Profiles[2].Formats.size(), before);
    // OK with a title.
    const int made = SaveCustomProfile([](const std::string&, const std::string&, std::string& v) {
        v = "My phone";
        return true;
    }, 2);
    // The new preset is appended, so its index equals the old count.
    ASSERT_EQ(made, static_cast<int>(before));
    const TFormat& f = App().Profiles[2].Formats.back();
    EXPECT_EQ(f.Title, "My phone");
    EXPECT_EQ(f.Category, "-1");
    EXPECT_EQ(f.VideoBitRate, "1000000");
    EXPECT_EQ(App().MediaFiles[1].ProfileInd, 2);
    EXPECT_EQ(App().MediaFiles[1].FormatInd, made);
    // Without a join, only the row given takes the new preset.
    EXPECT_EQ(App().MediaFiles[0].ProfileInd, 0);
    EXPECT_EQ(App().CurrentProfileIndex, 2);
    EXPECT_EQ(App().RecentFormatIndex, made);
    EXPECT_EQ(App().LastEditedProfileIndex, -1);
    EXPECT_EQ(App().LastEditedFormatIndex, -1);
}

// The parts of the next join share one preset: one saved on a part's row
// is every part's; a row outside the join keeps its own.
TEST_F(OutputPanel, APresetSavedOnAJoinsPartIsEveryPartsPreset)
{
    for (const char* name : {"a", "b", "c"})
        App().MediaFiles.push_back(Item(name));
    // Items 0 and 2 are joined around item 1, so parts need not be neighbours. Row 3 below is item
    // 2, and item 0 must follow it.
    EnterJoin(App().MediaFiles[0], 0, 0);
    EnterJoin(App().MediaFiles[2], 0, 0);
    const int made = SaveCustomProfile([](const std::string&, const std::string&, std::string& v) {
        v = "Joined phone";
        return true;
    }, 3);
    ASSERT_GE(made, 0);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(App().MediaFiles[i].ProfileInd, 2) << i;
        EXPECT_EQ(App().MediaFiles[i].FormatInd, made) << i;
        EXPECT_TRUE(App().MediaFiles[i].InJoin) << i;
    }
    EXPECT_EQ(App().MediaFiles[1].ProfileInd, 0);
    EXPECT_EQ(App().MediaFiles[1].FormatInd, 0);
}

TEST_F(OutputPanel, ApplyToAllAndTheItemChoices)
{
    App().MediaFiles.push_back(Item("a"));
    App().MediaFiles.push_back(Item("b"));
    Choose(0, 1);
    ApplyToAll();
    for (const auto& f : App().MediaFiles) {
        EXPECT_EQ(f.FormatInd, 1);
        // The second format has an audio rate of 192: (22500 + 192 / 8 * 90) / 1024 = 24660 /
        // 1024, about 24.08.
        EXPECT_NEAR(f.EstimatedSize, (2000.0 / 8 * 90 + 192.0 / 8 * 90) / 1024, 1e-9);
    }
    // Rows count from 1 and tracks from 0, so this sets track 3 on MediaFiles[1].
    ChooseAudio(2, 3);
    ChooseDeinterlace(2, true);
    ChooseSubtitle(2, 0);  // file mode keeps no subtitle choice
    EXPECT_EQ(App().MediaFiles[1].AudioTrackIndex, 3);
    EXPECT_TRUE(App().MediaFiles[1].Deinterlace);
    ChooseAudio(9, 1);  // no such row
    // DVD mode: stream identifiers from the title record, 0 out of range.
    App().MediaMode = 1;
    auto& item = App().MediaFiles[0];
    item.DVDTitleInfo = std::make_unique<TDVDTitleBlock>();
    item.DVDTitleInfo->Info.AudioStreamCount = 2;
    item.DVDTitleInfo->Info.AudioStreams[1].StreamID = 0x81;
    item.DVDTitleInfo->Info.SubtitleStreamCount = 1;
    item.DVDTitleInfo->Info.SubtitleStreams[0].StreamID = 0x20;
    ChooseAudio(1, 1);
    EXPECT_EQ(item.DVDTitleInfo->Selection.AudioID, 0x81);
    // With two streams the valid indices are 0 and 1; index 2 resets the identifier to 0 instead
    // of keeping 0x81.
    ChooseAudio(1, 2);
    EXPECT_EQ(item.DVDTitleInfo->Selection.AudioID, 0);
    ChooseSubtitle(1, 0);
    EXPECT_EQ(item.DVDTitleInfo->Selection.SubtitleID, 0x20);
    ChooseDeinterlace(1, true);
    EXPECT_EQ(item.DVDTitleInfo->Selection.Deinterlace, 1);
    ChooseAudio(2, 0);  // a DVD-mode item without a title block: nothing
    EXPECT_EQ(App().MediaFiles[1].AudioTrackIndex, 3);
}

TEST(OutputPanelPlace, PickerOpensAboveTheField)
{
    // Across, 100 + 8 = 108; down, 500 + 20 + 300 - 470 = 350, which lies above the field's 500.
    EXPECT_EQ(PickerPosition(TPoint(100, 500), 8, 20, 300, 470), TPoint(108, 500 + 20 + 300 - 470));
}

}  // namespace
