// Preset files: the row reader, the merge, the custom file's writer and the
// reports for files that cannot be used.
#include "AppTestSupport.h"
#include "app/core/EventsLog.h"
#include "app/core/PresetFiles.h"
#include "app/core/Settings.h"
#include "platform/classes/StringList.h"

#include <filesystem>
#include <utility>

using tarnello::test::AppTest;
using tarnello::test::ReadTextFile;
using tarnello::test::WriteTextFile;

namespace {

// A row with both the singular and the plural attributes, such as channel="2" beside
// channels="2$Stereo". The two values differ, so a reader that took one name for the other would
// be noticed. The same goes for icon and icon_large.
const char* const kFullRow =
    R"(<ROW id="7" name="Clip" description="Small" icon="ic" icon_large="big" format_ext=".mp4" format_name="x" )"
    R"(audio_format="0" video_codec_name="libx264" width="640" height="360" keep_ori_frame_rate="1" frame_rate="25000" )"
    R"(video_bitrate="1000000" audio_codec_name="aac" sample_rate="44100" channel="2" audio_bitrate="128000" )"
    R"(extra_param="-pix_fmt yuv420p" video_codecs="libx264$H.264" resolutions="640*360$640*360" frame_rates="25000$25 fps" )"
    R"(video_bitrates="1000000$1000 kbps" audio_codecs="aac$AAC" sample_rates="44100$44100 Hz" channels="2$Stereo" )"
    R"(audio_bitrates="128000$128 kbps"/>)";

// Gives each test its own program folder and user data folder. A test writes the category file,
// the inverted presets file and the custom file as it needs them, calls `LoadPresetFiles()` and
// then looks at `App()`, the reports and the notices. After `ResetApplicationData()` both folders
// have to be set again before the next load.
class PresetFiles : public AppTest {
protected:
    // The main window shows start-up's notices: the user has seen them.
    static void SeeNotices()
    {
        // The exchange empties the list before the first callback runs, so no notice is confirmed
        // twice. Calling `Shown` is what makes the rows count as told at the next start; a notice
        // without a callback is passed over.
        for (const TStartUpNotice& notice : std::exchange(App().StartUpNotices, {}))
            if (notice.Shown)
                notice.Shown();
    }
    void SetUp() override
    {
        AppTest::SetUp();
        // The slash at the end is needed because the paths below are made by plain joining of
        // strings.
        program_ = dir_.file("prog") + "/";
        // Creates tarnello-profiles on the way, where the two shipped files go.
        std::filesystem::create_directories(program_ + "tarnello-profiles/Icons");
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        std::filesystem::create_directories(App().AppDataFolder);
    }
    std::string Profiles() const { return program_ + "tarnello-profiles/profiles0.dat"; }
    std::string Formats() const { return program_ + "tarnello-profiles/formats0.dat"; }
    // The shipped presets file is stored with every bit flipped, so 'a' (0x61) becomes 0x9E.
    // Flipping twice gives the text back. `text` is a copy, so the caller's string stays readable.
    static void WriteInverted(const std::string& file, std::string text)
    {
        // The cast to unsigned char keeps a negative char from being widened with its sign before
        // the bits are flipped.
        for (char& c : text)
            c = static_cast<char>(~static_cast<unsigned char>(c));
        WriteTextFile(file, text);
    }
    // A short preset row that still has the name and extension a preset needs to be loaded. The id
    // is the category and the name also serves as the icon. Nothing is escaped, so callers must
    // pass names without quotes or ampersands. `extra` goes in just before the row closes.
    static std::string Row(const std::string& id, const std::string& name, const std::string& extra = "")
    {
        return "<ROW id=\"" + id + "\" name=\"" + name + "\" format_ext=\".mp4\" keep_ori_frame_rate=\"1\" " +
               "frame_rate=\"25000\" width=\"640\" icon=\"" + name + "\" " + extra + "/>";
    }
    static std::string FormatsText(const std::vector<std::string>& rows)
    {
        std::string t = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<ROWDATA>\r\n";
        for (const std::string& r : rows)
            t += r + "\r\n";
        return t + "</ROWDATA>\r\n</DATAPACKET>\r\n";
    }
    // The id "a" gives the title "Cat a" and the icon "cata". The height 333 on the second line is
    // what must arrive in `PickerHeight`.
    void WriteProfiles(const std::vector<std::string>& ids)
    {
        std::string t = "<?xml version=\"1.0\"?>\n<profile height=\"333\">\n<categories>\n";
        for (const std::string& id : ids)
            t += "  <category id=\"" + id + "\" title=\"Cat " + id + "\" icon=\"cat" + id + "\"/>\n";
        WriteTextFile(Profiles(), t + "</categories>\n</profile>\n");
    }
    // `at()` throws for a category that does not exist, so a wrong index fails the test instead of
    // reading past the list.
    std::vector<std::string> Titles(int profile) const
    {
        std::vector<std::string> t;
        for (const TFormat& f : App().Profiles.at(static_cast<std::size_t>(profile)).Formats)
            t.push_back(f.Title);
        return t;
    }

    // Ends in a slash. Kept here because a reset of the application data loses the folder and the
    // tests put it back from this copy.
    std::string program_;
};

}  // namespace

TEST_F(PresetFiles, ParsesRowAttributesByName)
{
    const TFormat f = ParseFormatRow(kFullRow);
    EXPECT_EQ(f.Category, "7");
    EXPECT_EQ(f.Title, "Clip");
    EXPECT_EQ(f.Icon, "ic");
    EXPECT_EQ(f.FormatExt, ".mp4");
    EXPECT_EQ(f.KeepOriFrameRate, "1");
    EXPECT_EQ(f.FrameRate, "25000");
    EXPECT_EQ(f.Channel, "2");
    EXPECT_EQ(f.Channels, "2$Stereo");
    EXPECT_EQ(f.AudioBitRate, "128000");
    EXPECT_EQ(f.AudioBitRates, "128000$128 kbps");
    EXPECT_EQ(f.ExtraParam, "-pix_fmt yuv420p");
    EXPECT_FALSE(f.AreSettingsChanged);

    // Each case reads one line and compares a single field, chosen by a pointer to member. A value
    // ends at the next quote, so name="cut "here" later" gives "cut ". Entities are decoded once:
    // &amp;amp; becomes &amp; and stays so, and an unknown one such as &bogus; is left as written.
    // A missing or unclosed attribute gives an empty string.
    struct Case {
        const char* line;
        std::string TFormat::*field;
        const char* expected;
    } cases[] = {
        // keep_ori_frame_rate first: frame_rate is found by its leading blank.
        {R"(<ROW keep_ori_frame_rate="1" frame_rate="30000"/>)", &TFormat::FrameRate, "30000"},
        {R"(<ROW keep_ori_frame_rate="1" frame_rate="30000"/>)", &TFormat::KeepOriFrameRate, "1"},
        {R"(<ROW keep_ori_frame_rate="1"/>)", &TFormat::FrameRate, ""},
        {R"(<ROW name="open)", &TFormat::Title, ""},
        {R"(<ROW name="")", &TFormat::Title, ""},
        {R"(<ROW name="cut "here" later"/>)", &TFormat::Title, "cut "},
        {R"(<ROW name="A &amp; B &quot;x&quot; &lt;y&gt; &apos;z&apos; &amp;amp; &bogus;"/>)", &TFormat::Title,
         R"(A & B "x" <y> 'z' &amp; &bogus;)"},
        {R"(<ROW name="T" channels="1$Mono"/>)", &TFormat::Channel, ""},
        {R"(<ROW/>)", &TFormat::Title, ""},
        // Names count only as whole attribute names.
        {R"(<ROW video_codec_name="libx264" format_ext=".mp4"/>)", &TFormat::Title, ""},
        {R"(<ROW audio_codec_name="aac" icon_large="big"/>)", &TFormat::Icon, ""},
        {R"(<ROW sample_rates="1$2" keep_ori_frame_rate="0"/>)", &TFormat::FrameRate, ""},
        {R"(<ROW id="v"  name="tab	sep"	frame_rate="5"/>)", &TFormat::FrameRate, "5"},
        // Nor inside the value of another attribute before them.
        {R"(<ROW audio_codecs="aac sample_rates=" sample_rates="44100"/>)", &TFormat::SampleRates, "44100"},
        {R"(<ROW description="a name=" name="Real"/>)", &TFormat::Title, "Real"},
        {R"(<ROW description=" name=" icon="i"/>)", &TFormat::Title, ""},
        {R"(<ROW name="x"y="1" icon="i"/>)", &TFormat::Icon, "i"},
    };
    // The line is printed on failure, since several cases check the same field.
    for (const Case& c : cases)
        EXPECT_EQ(ParseFormatRow(c.line).*c.field, c.expected) << c.line;

    // With an index the row is also put in that place of `LoadedFormats`. Place 2 of an empty list
    // makes it three long, with the first two left as fillers.
    ParseFormatRow(kFullRow, 2);
    ASSERT_EQ(App().LoadedFormats.size(), 3u);
    EXPECT_EQ(App().LoadedFormats[2].Title, "Clip");
}

TEST_F(PresetFiles, AQuotedValueCannotPlantAnotherAttribute)
{
    TFormat f;
    // Written without escaping, this title would close its own quote and add an extra_param ahead
    // of the real one.
    f.Title = R"(x" extra_param="-f null)";
    f.Description = "Fish & <chips>";
    f.ExtraParam = "-pix_fmt yuv420p";
    const std::string row = CustomProfileRow(f);
    // The quotes inside the title must be written as &quot;, so that the row still has one name
    // attribute holding the whole text.
    EXPECT_NE(row.find("name=\"x&quot; extra_param=&quot;-f null\""), std::string::npos) << row;
    const TFormat back = ParseFormatRow(row);
    EXPECT_EQ(back.Title, f.Title);
    EXPECT_EQ(back.Description, f.Description);
    EXPECT_EQ(back.ExtraParam, "-pix_fmt yuv420p");
    // No category was set on `f`; the row carries the custom category's id all the same.
    EXPECT_EQ(back.Category, "-1");
}

TEST_F(PresetFiles, AValueEndingLikeAnAttributeNameReadsBackAsWritten)
{
    // Values that look like the start of an attribute, or hold just a sign or a blank. A reader
    // that searched for a name without keeping track of the quotes would stop inside one of them.
    for (const char* value : {"aac sample_rates=", " name=", "x name=\"y\"", "-vf scale= width=", "=", " "}) {
        TFormat f;
        // Has to be "-1", the id a custom row reads back with, or the comparison of the whole
        // preset would fail.
        f.Category = "-1";
        f.Title = "T";
        f.Description = value;
        f.AudioCodecs = value;
        f.SampleRates = "44100$44100 Hz";
        f.ExtraParam = value;
        // Whole presets are compared, so the fields left empty here must come back empty too.
        EXPECT_EQ(ParseFormatRow(CustomProfileRow(f)), f) << value;
    }
}

TEST_F(PresetFiles, MergesFilePresetsBeforeCustomOnesAndHidesUnknownCategories)
{
    WriteProfiles({"a", "b"});
    // No category has the id "zz", so that row appears nowhere. The "-1" row goes to the custom
    // category even though it comes from the shipped file.
    WriteInverted(Formats(), FormatsText({Row("a", "A1"), Row("zz", "Lost"), Row("b", "B1"), Row("a", "A2"),
                                          Row("-1", "Shipped custom")}));
    // One row names the shipped category "a": it must join that category, behind the shipped
    // presets.
    WriteTextFile(CustomProfilesFileName(),
                  FormatsText({Row("-1", "Mine"), Row("a", "Mine in A"), Row("-1", "Mine too")}));
    for (const char* icon : {"cata", "A2", "a2"})
        WriteTextFile(program_ + "tarnello-profiles/Icons/" + icon + ".png", "");
    App().RecentProfileIndex = 0;
    App().RecentFormatIndex = 1;
    // Profile 0, preset 2 is "Mine in A", which comes from the custom file. The index fits only
    // after both files are merged, so the edited values can be applied no earlier than that.
    App().LastEditedProfileIndex = 0;
    App().LastEditedFormatIndex = 2;
    // In order: video codec, video bit rate, frame rate, width, height, audio codec, audio bit
    // rate, sample rate, channels. The checks on `edited` below follow the same order.
    App().LastEditedValues = {"mpeg4", "2000000", "30000", "320", "240", "mp2", "192000", "48000", "1"};
    LoadPresetFiles();

    // The text after << is evaluated only when the check fails, so the index 0 is not used on an
    // empty list.
    EXPECT_TRUE(PendingReports().empty()) << PendingReports()[0].Mark;
    // The two categories of the file and the custom one behind them.
    ASSERT_EQ(App().Profiles.size(), 3u);
    EXPECT_EQ(App().PickerHeight, 333);
    EXPECT_EQ(App().Profiles[0].Title, "Cat a");
    EXPECT_EQ(App().Profiles[0].Icon, "cata");
    // Shipped rows keep their order even with other categories between them, and the custom file's
    // row follows.
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"A1", "A2", "Mine in A"}));
    EXPECT_EQ(Titles(1), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(Titles(2), (std::vector<std::string>{"Shipped custom", "Mine", "Mine too"}));
    EXPECT_EQ(App().Profiles[2].ID, "-1");
    EXPECT_EQ(App().Profiles[2].Icon, "menucustom");
    EXPECT_EQ(App().CustomProfileIndex, 2);
    EXPECT_EQ(App().CurrentProfileIndex, 0);
    // The recent choice 0, 1 is "A2"; the edited preset 0, 2 does not change what is selected.
    EXPECT_EQ(App().CurrentFormatIndex, 1);

    const TFormat& edited = App().Profiles[0].Formats[2];
    EXPECT_EQ(edited.VideoCodecName, "mpeg4");
    EXPECT_EQ(edited.VideoBitRate, "2000000");
    EXPECT_EQ(edited.FrameRate, "30000");
    EXPECT_EQ(edited.Width, "320");
    EXPECT_EQ(edited.Height, "240");
    EXPECT_EQ(edited.AudioCodecName, "mp2");
    EXPECT_EQ(edited.AudioBitRate, "192000");
    EXPECT_EQ(edited.SampleRate, "48000");
    EXPECT_EQ(edited.Channel, "1");
    EXPECT_EQ(edited.KeepOriFrameRate, "1") << "the file's flag stays";
    // Values restored from the last session do not count as a change made by the user.
    EXPECT_FALSE(edited.AreSettingsChanged);
    EXPECT_EQ(App().Profiles[0].Formats[0].Width, "640") << "other presets keep the file's values";
}

TEST_F(PresetFiles, IconsLoadInNameOrderAndTheLastMatchWins)
{
    // Empty files are no pictures: they are logged and left out, so write real
    // PNGs for the ones that must load.
    const std::string folder = program_ + "tarnello-profiles/Icons/";
    const std::string png = ReadTextFile(tarnello::test::BuildFolder() + "/tarnello-profiles/Icons/mp4.png");
    // Stops here if the picture could not be read, because empty icon files would make each later
    // check fail for the wrong reason.
    ASSERT_FALSE(png.empty());
    // Written out of order, so that a sorted result cannot come from the order of writing. Names
    // differing only in case need a file system that tells them apart.
    for (const char* icon : {"b", "CatA", "a", "cata", "A"})
        WriteTextFile(folder + icon + ".png", png);
    WriteTextFile(folder + "broken.png", "not a picture");
    LoadProfileIcons();
    std::vector<std::string> ids;
    for (const TProfileIcon& i : App().ProfileIcons)
        ids.push_back(i.ID);
    // Order by character code, capitals before small letters: "A", "CatA", "a", "b", "cata".
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "CatA", "a", "b", "cata"}));
    EXPECT_EQ(App().EventsLog->Count(), 1) << "the broken picture is logged";

    WriteProfiles({"a"});  // category icon "cata"
    WriteInverted(Formats(), FormatsText({Row("a", "a")}));
    // Comes after `LoadProfileIcons()`, because the current icons are stored as positions in the
    // list that call fills.
    LoadPresetFiles();
    // Matching ignores case: "cata" fits "CatA" at 1 and "cata" at 4, and the later one is taken.
    EXPECT_EQ(App().CurrentCategoryIcon, 4) << "last of CatA, cata";
    // The preset icon "a" fits "A" at 0 and "a" at 2.
    EXPECT_EQ(App().CurrentPresetIcon, 2) << "last of A, a";
}

TEST_F(PresetFiles, AStoredChoiceThatNamesNoPresetFallsBackToTheFirst)
{
    const std::string png = ReadTextFile(tarnello::test::BuildFolder() + "/tarnello-profiles/Icons/mp4.png");
    // Real pictures for both categories and both presets, so that the icon checks can tell the
    // first choice from any other.
    for (const char* icon : {"A1", "B1", "cata", "catb"})
        WriteTextFile(program_ + "tarnello-profiles/Icons/" + icon + ".png", png);
    struct Case {
        // In turn: a preset past the end of "a", one past the end of "b", a category that does not
        // exist, and the custom category, which exists but is empty.
        int profile, format;
    } cases[] = {{0, 5}, {1, 1}, {9, 0}, {2, 0}};
    for (const Case& c : cases) {
        // Clears what the previous case left in `App()`, the icons among it, so folders and icons
        // are set up again below.
        ResetApplicationData();
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        WriteProfiles({"a", "b"});
        WriteInverted(Formats(), FormatsText({Row("a", "A1"), Row("b", "B1")}));
        LoadProfileIcons();
        App().RecentProfileIndex = c.profile;
        App().RecentFormatIndex = c.format;
        LoadPresetFiles();
        EXPECT_EQ(App().CurrentProfileIndex, 0) << c.profile << "," << c.format;
        EXPECT_EQ(App().CurrentFormatIndex, 0);
        // The stored choice is corrected too, so the invalid one is not carried on.
        EXPECT_EQ(App().RecentProfileIndex, 0);
        EXPECT_EQ(App().RecentFormatIndex, 0);
        // Were the icon index -1, the cast would make it a huge number and `at()` would throw.
        EXPECT_EQ(App().ProfileIcons.at(static_cast<std::size_t>(App().CurrentCategoryIcon)).ID, "cata");
        EXPECT_EQ(App().ProfileIcons.at(static_cast<std::size_t>(App().CurrentPresetIcon)).ID, "A1");
    }
}

TEST_F(PresetFiles, WithoutAnyIconTheRecentPresetStillMerges)
{
    WriteProfiles({"a"});
    WriteInverted(Formats(), FormatsText({Row("a", "A1"), Row("a", "A2")}));
    LoadPresetFiles();
    EXPECT_TRUE(PendingReports().empty());
    EXPECT_EQ(Titles(0).size(), 2u);
    // -1 stands for no icon. It must not keep the presets from being merged or raise a report.
    EXPECT_EQ(App().CurrentCategoryIcon, -1);
    EXPECT_EQ(App().CurrentPresetIcon, -1);
}

TEST_F(PresetFiles, TheCustomCategoryIsLastEvenWithoutAProfileFile)
{
    WriteTextFile(CustomProfilesFileName(), FormatsText({Row("-1", "Mine")}));
    LoadPresetFiles();
    ASSERT_EQ(App().Profiles.size(), 1u);
    EXPECT_EQ(App().CustomProfileIndex, 0);
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"Mine"}));
    // One mark for each missing shipped file, in the order the files are read. The custom file has
    // been read and adds none.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadProfiles", "CLM_LoadFormats"}));
    EXPECT_EQ(PendingReports()[0].Message, "Error loading profiles");
}

TEST_F(PresetFiles, BadFilesAreReportedAndWhatWasReadStays)
{
    // Each case writes the two shipped files, loads them and compares the reports with what could
    // still be used.
    struct Case {
        const char* name;
        // An empty text here means no file, whereas for the presets an empty text is an empty file
        // and "-" means none. Both situations matter there: an empty file gives no report, a
        // missing one does.
        std::string profiles;  // "" = no file
        std::string formats;   // written inverted; "-" = no file
        std::vector<std::string> marks;
        std::size_t categories;  // without the custom one
        std::size_t presets;     // in category "a"
    };
    // Too big for the reader, which must report the file instead of taking it in.
    const std::string big(17 * 1024 * 1024, 'x');
    // Height on the second line, the category on the fourth, and the end tag that marks the file
    // as whole.
    const std::string good = "l0\n<p height=\"5\">\nl2\n<category id=\"a\" title=\"A\" icon=\"i\"/>\n</profile>\n";
    const Case cases[] = {
        {"missing formats", good, "-", {"CLM_LoadFormats"}, 1, 0},
        {"empty formats", good, "", {}, 1, 0},
        {"five lines", good, "1\n2\n3\n" + Row("a", "A") + "\n5\n", {}, 1, 0},
        {"six lines", good, "1\n2\n3\n" + Row("a", "A") + "\n5\n6\n", {}, 1, 1},
        {"binary formats", good, std::string("1\n2\n3\n\0\xff\xfe\n5\n6\n", 15), {"CLM_LoadFormats"}, 1, 0},
        {"huge formats", good, big, {"CLM_LoadFormats"}, 1, 0},
        {"no name", good, FormatsText({"<ROW id=\"a\" format_ext=\".mp4\"/>", Row("a", "A")}), {}, 1, 1},
        {"no extension", good, FormatsText({"<ROW id=\"a\" name=\"N\"/>"}), {}, 1, 0},
        {"no end", "l0\n<p height=\"5\">\nl2\n<category id=\"a\" title=\"A\" icon=\"i\"/>\n", "-",
         {"CLM_LoadProfiles", "CLM_LoadFormats"}, 1, 0},
        {"height no number", "l0\n<p height=\"tall\">\nl2\n</profile>\n", "-",
         {"CLM_LoadProfiles", "CLM_LoadFormats"}, 0, 0},
        {"one line", "only\n", "-", {"CLM_LoadProfiles", "CLM_LoadFormats"}, 0, 0},
        {"binary profiles", std::string("\0\1\2", 3), "-", {"CLM_LoadProfiles", "CLM_LoadFormats"}, 0, 0},
    };
    for (const Case& c : cases) {
        ResetApplicationData();
        // The reports are cleared on their own, so that `Marks()` below holds just this case's.
        ClearPendingReports();
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        // Files of the previous case must go, or a case meant to have none would find them.
        // Removing a file that is not there is no error.
        std::filesystem::remove(Profiles());
        std::filesystem::remove(Formats());
        if (!c.profiles.empty())
            WriteTextFile(Profiles(), c.profiles);
        if (c.formats != "-")
            WriteInverted(Formats(), c.formats);
        LoadPresetFiles();
        EXPECT_EQ(Marks(), c.marks) << c.name;
        // One more than expected from the file, for the custom category. This has to hold before
        // the elements are read below.
        ASSERT_EQ(App().Profiles.size(), c.categories + 1) << c.name;
        EXPECT_EQ(App().Profiles.back().ID, "-1") << c.name;
        // With no category read, entry 0 is the custom one and has nothing to compare.
        if (c.categories) {
            EXPECT_EQ(App().Profiles[0].Formats.size(), c.presets) << c.name;
        }
    }
    // The skipped rows were logged.
    ResetApplicationData();
    App().ProgramFolder = program_;
    WriteTextFile(Profiles(), good);
    WriteInverted(Formats(), FormatsText({"<ROW id=\"a\" format_ext=\".mp4\"/>"}));
    LoadPresetFiles();
    ASSERT_EQ(App().EventsLog->Count(), 1);
    EXPECT_NE(App().EventsLog->Strings(0).find("formats0.dat:4"), std::string::npos) << App().EventsLog->Strings(0);
}

// A named pipe in place of a preset file is reported as a bad file and
// never opened for reading: the start would wait for a writer.
TEST_F(PresetFiles, APipeInPlaceOfAPresetFileIsReportedWithoutOpeningIt)
{
    // The watches must stand at both paths before the load, and they stay alive until the checks
    // at the end.
    tarnello::test::FifoWatch profiles(Profiles());
    tarnello::test::FifoWatch formats(Formats());
    LoadPresetFiles();
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadProfiles", "CLM_LoadFormats"}));
    // The report alone would not prove this: a reader could open the pipe first and complain
    // afterwards.
    EXPECT_FALSE(profiles.opened());
    EXPECT_FALSE(formats.opened());
}

TEST_F(PresetFiles, CustomFileRoundTripsByteForByte)
{
    TProfile custom{"Custom Profiles", "-1", "menucustom", {}};
    TFormat f = ParseFormatRow(kFullRow);
    // The row was read with the id "7". Rows of the custom file come back with "-1", so the preset
    // is given that id to compare equal later.
    f.Category = "-1";
    // Letters outside ASCII must pass unchanged, while ampersand, quotes and angle brackets need
    // escaping on the way out and decoding on the way in.
    f.Title = "Ünïcode & \"quotes\" <tag>";
    f.Description = "it's 100% $ , fine";
    custom.Formats.push_back(f);
    f.Title = "Second";
    // An empty value has to come back as empty and not take the text of a neighbouring attribute.
    f.ExtraParam = "";
    custom.Formats.push_back(f);
    // No load has run here, so the custom category and its index are put in place by hand before
    // the save.
    App().Profiles.push_back(custom);
    App().CustomProfileIndex = 0;
    SaveCustomProfiles();
    const std::string written = ReadTextFile(CustomProfilesFileName());
    // `rfind` with position 0 looks at the start of the text only, so this checks how the file
    // begins.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<ROWDATA>\r\n<ROW id=\"-1\" name=", 0), 0u);
    EXPECT_NE(written.find("\r\n</ROWDATA>\r\n</DATAPACKET>\r\n"), std::string::npos);
    // The large icon is written with the same name as the small one and format_name is empty,
    // although the row read had "big" and "x".
    EXPECT_NE(written.find("icon=\"ic\" icon_large=\"ic\" format_ext=\".mp4\" format_name=\"\""), std::string::npos);
    // Other users of the system get no right to read the saved file.
    EXPECT_EQ(std::filesystem::status(CustomProfilesFileName()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    ResetApplicationData();
    App().ProgramFolder = program_;
    App().AppDataFolder = dir_.file("appdata");
    LoadPresetFiles();
    ASSERT_EQ(App().Profiles.size(), 1u);
    ASSERT_EQ(App().Profiles[0].Formats.size(), 2u);
    EXPECT_EQ(App().Profiles[0].Formats[0], custom.Formats[0]);
    EXPECT_EQ(App().Profiles[0].Formats[1], custom.Formats[1]);
    SaveCustomProfiles();
    // Saving what was just loaded gives the same bytes, so repeated saves do not slowly change the
    // file.
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), written);
    // Counts what lies in the data folder; the entries themselves do not matter, hence the unused
    // variable.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(App().AppDataFolder))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(PresetFiles, ACustomFileNotReadWholeIsKeptBeforeItIsRewritten)
{
    // Two whole rows, then one that breaks off inside its name, with no closing lines behind it.
    const std::string original = "<?xml?>\r\n<DATAPACKET>\r\n<ROWDATA>\r\n" + Row("-1", "One") + "\r\n" +
                                 Row("-1", "Two") + "\r\n<ROW id=\"-1\" name=\"Thr";  // cut short
    WriteTextFile(CustomProfilesFileName(), original);
    LoadPresetFiles();
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"One", "Two"})) << "the rows read are kept";
    const std::string backup = CustomProfilesFileName() + ".bak";
    // The first two are for the shipped files this test never writes. The third is for the custom
    // file, which is why its message is read at index 2.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadProfiles", "CLM_LoadFormats", "CLM_LoadCustomFormats"}));
    EXPECT_NE(PendingReports()[2].Message.find(backup), std::string::npos) << PendingReports()[2].Message;
    // The copy is there right after loading, before any save could replace the file.
    EXPECT_EQ(ReadTextFile(backup), original);

    SaveCustomProfiles();
    EXPECT_EQ(ReadTextFile(backup), original);
    // The save writes a complete file again, end line included, while the copy above keeps the
    // broken text.
    EXPECT_NE(ReadTextFile(CustomProfilesFileName()).find("</ROWDATA>"), std::string::npos);

    // Another broken file later does not overwrite the first copy.
    WriteTextFile(CustomProfilesFileName(), std::string("\0binary", 7));
    ResetApplicationData();
    App().ProgramFolder = program_;
    App().AppDataFolder = dir_.file("appdata");
    LoadPresetFiles();
    // The name .bak is taken, so the second broken file goes to .bak2 and the user's first text
    // survives.
    EXPECT_EQ(ReadTextFile(backup), original);
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName() + ".bak2"), std::string("\0binary", 7));
    // Nothing in the binary file could be taken, and the presets of the earlier load are not kept
    // either.
    EXPECT_TRUE(App().Profiles[0].Formats.empty());
}

// Rows of the custom file that give no custom preset are the user's text:
// hand-written ones of categories the program does not know (told in one
// plain message naming the file, no error report), one without an extension
// (told too) and one of a shipped category (shown there, not told) all go
// back into the file where they stood, byte for byte, with a preset saved
// meanwhile and after one removed. The next start does not tell them again.
TEST_F(PresetFiles, CustomRowsTheProgramDoesNotTakeStayInTheFileAndAreToldOnce)
{
    // Makes "a" a known category, so that its row in the custom file has a place to be shown.
    WriteProfiles({"a"});
    TFormat mine = ParseFormatRow(kFullRow);
    mine.Category = "-1";
    mine.Title = "Mine";
    // Made by the program's own writer, so a save gives the same bytes and whole files can be
    // compared.
    const std::string mineRow = CustomProfileRow(mine);
    mine.Title = "Mine too";
    const std::string mineTooRow = CustomProfileRow(mine);
    std::vector<std::string> rows = {mineRow};
    // Odd ids start with a tab, -4 ends in two blanks, and all have two blanks after the id. Rows
    // rebuilt from their parsed values would lose this spacing; only keeping the text itself
    // passes.
    for (int id = 2; id <= 7; ++id)
        rows.push_back((id % 2 ? "\t" : "") + std::string("<ROW id=\"-") + std::to_string(id) + "\"  name=\"Hand " +
                       std::to_string(id) + "\" format_ext=\".mkv\" width=\"1920\"/>" + (id == 4 ? "  " : ""));
    rows.push_back(mineTooRow);
    rows.push_back("<ROW id=\"-1\" name=\"No extension\"/>");
    rows.push_back(Row("a", "Mine in A"));
    const std::string original = FormatsText(rows);
    WriteTextFile(CustomProfilesFileName(), original);

    LoadPresetFiles();
    ASSERT_EQ(App().Profiles.size(), 2u);
    EXPECT_EQ(Titles(1), (std::vector<std::string>{"Mine", "Mine too"}));
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"Mine in A"}));
    // The mark is for the shipped presets file, which is missing here.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadFormats"})) << "the user's rows are no fault to report";
    ASSERT_EQ(App().StartUpNotices.size(), 1u) << "told once for the file";
    const std::string told = App().StartUpNotices[0].Text;
    EXPECT_EQ(told.find("Error"), std::string::npos) << told;
    EXPECT_NE(told.find("Rows not loaded stay in the file as they are: " + CustomProfilesFileName()), std::string::npos)
        << told;
    // Joined into one text, so that the checks do not depend on how the rows are divided among log
    // entries.
    std::string log;
    for (int i = 0; i < App().EventsLog->Count(); ++i)
        log += App().EventsLog->Strings(i) + "\n";
    for (const char* line : {"line 5: unknown category: \"-2\"", "line 10: unknown category: \"-7\"",
                             "line 12: no name or extension"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
    EXPECT_EQ(log.find("line 13"), std::string::npos) << "a row shown in its category is not told: " << log;
    EXPECT_TRUE(std::filesystem::exists(CustomProfilesFileName()));
    EXPECT_FALSE(std::filesystem::exists(CustomProfilesFileName() + ".bak")) << "a file read whole needs no copy";

    // Saved unchanged: the same bytes.
    SaveCustomProfiles();
    // Proves that the kept lines go back between the presets, not behind them: "Mine too" has six
    // foreign rows before it and two after.
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), original);

    // A preset saved meanwhile comes after them; removing the first custom
    // preset keeps every other line where it stood.
    TFormat added = App().Profiles[1].Formats[0];
    added.Title = "Added";
    App().Profiles[1].Formats.push_back(added);
    SaveCustomProfiles();
    std::vector<std::string> withAdded = rows;
    // The new preset follows the last row, even the one of category "a", and the lines before it
    // do not move.
    withAdded.push_back(CustomProfileRow(added));
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), FormatsText(withAdded));
    App().Profiles[1].Formats.erase(App().Profiles[1].Formats.begin());
    // Called with the index the preset had, after it is erased and before the save. The kept lines
    // are placed by their position among the presets, so the saver has to learn which one is gone.
    CustomPresetRemoved(0);
    SaveCustomProfiles();
    withAdded.erase(withAdded.begin());
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), FormatsText(withAdded));

    // Read again once the user has seen the box, the same rows are kept
    // and not told again.
    SeeNotices();
    ResetApplicationData();
    ClearPendingReports();
    App().ProgramFolder = program_;
    App().AppDataFolder = dir_.file("appdata");
    LoadPresetFiles();
    // The order in the list is the order of the lines in the saved file.
    EXPECT_EQ(Titles(1), (std::vector<std::string>{"Mine too", "Added"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadFormats"}));
    EXPECT_TRUE(App().StartUpNotices.empty()) << App().StartUpNotices[0].Text;
    SaveCustomProfiles();
    // A second round of load and save still changes nothing, with the foreign rows now known as
    // told.
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), FormatsText(withAdded));
}

// Every line of the custom file the program does not take stays in it
// through a save, where it stood: a row on the header's lines (which are
// not read), on the "</ROWDATA>" line or after it, a blank line, text after
// the end. The rows among them are told once, like the others not loaded.
TEST_F(PresetFiles, EveryLineOfTheCustomFileNotTakenStaysThroughASave)
{
    // The first two header lines as the program writes them, so an unchanged save can give the
    // same bytes.
    const std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>", packet = "<DATAPACKET Version=\"2.0\">";
    // Custom rows as this program writes them, so that a save gives them back alike.
    const auto written = [](const std::string& Title) {
        TFormat f = ParseFormatRow(Row("-1", Title));
        return CustomProfileRow(f);
    };
    // "Mine" and "Other" go through the writer because they may be loaded and written anew.
    // "Ninth" has an unknown category and is kept as text, so its form does not matter.
    const std::string mine = written("Mine"), other = written("Other"), ninth = Row("-9", "Ninth");
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        // Titles expected in the custom category. "Other" is a valid row and is missing here
        // wherever its place in the file keeps it from being read.
        std::vector<std::string> Loaded;
        // True where a line not taken holds a row. Blank lines and notes are kept without a
        // notice.
        bool Told;
        std::string Why;  // what the History Log says of the rows, in order
    };
    const std::string header = "in the file's first three lines (its header, not read for rows)";
    const TCase cases[] = {
        {"a row on the first line", {other, packet, "<ROWDATA>", mine, "</ROWDATA>", "</DATAPACKET>"}, {"Mine"}, true,
         "line 1: " + header},
        {"rows on the header's lines", {xml, other, "<ROWDATA>" + ninth, mine, "</ROWDATA>"}, {"Mine"}, true,
         "line 2: " + header + "; line 3: on the <ROWDATA> line"},
        {"a row on the end's line", {xml, packet, "<ROWDATA>", mine, other + "</ROWDATA>", "</DATAPACKET>"}, {"Mine"},
         true, "line 5: on the </ROWDATA> line"},
        {"a row after the end", {xml, packet, "<ROWDATA>", mine, "</ROWDATA>", other, "</DATAPACKET>"}, {"Mine"}, true,
         "line 6: after </ROWDATA>"},
        {"a row after the file's end", {xml, packet, "<ROWDATA>", mine, "</ROWDATA>", "</DATAPACKET>", other}, {"Mine"},
         true, "line 7: after </ROWDATA>"},
        {"blank lines and the user's notes",
         {xml, packet, "<ROWDATA>", "", mine, "   ", other, "</ROWDATA>", "</DATAPACKET>", "", "my notes"},
         {"Mine", "Other"},
         false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetApplicationData();
        ClearPendingReports();
        // The record of told rows outlasts a reset of `App()`. The same "Other" row returns in
        // several cases, so without this the first case would silence the later ones.
        WriteToldCustomRows("");  // nothing told yet, as for a new user
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        std::string original;
        for (const std::string& l : c.Lines)
            original += l + "\r\n";
        WriteTextFile(CustomProfilesFileName(), original);
        LoadPresetFiles();
        // No category file is written, so the custom category is the first and only one.
        EXPECT_EQ(Titles(0), c.Loaded);
        EXPECT_EQ(App().StartUpNotices.size(), c.Told ? 1u : 0u);
        if (c.Told) {
            // Takes the newest entry, or an empty text if there is none, so that index -1 is never
            // asked for.
            const std::string log = App().EventsLog->Count() ? App().EventsLog->Strings(App().EventsLog->Count() - 1) : "";
            // The reasons begin right after a closing quote and a blank. Looking for those too
            // makes sure the text starts with the expected line and none before it.
            EXPECT_NE(log.find("\" " + c.Why), std::string::npos) << log;
        }
        // Confirms the rows as told, which the second load below relies on to stay quiet.
        SeeNotices();
        EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadProfiles", "CLM_LoadFormats"}))
            << "only the missing shipped files are reported";
        SaveCustomProfiles();
        EXPECT_EQ(ReadTextFile(CustomProfilesFileName()), original) << "saved unchanged, the same bytes";
        // A preset saved meanwhile comes after the presets; every other line stays.
        TFormat added = App().Profiles[0].Formats[0];
        added.Title = "Added";
        App().Profiles[0].Formats.push_back(added);
        SaveCustomProfiles();
        const std::string saved = ReadTextFile(CustomProfilesFileName());
        // After adding a preset only the presence of each line is checked, with its line end; the
        // exact places were proved by the unchanged save above.
        for (const std::string& l : c.Lines)
            EXPECT_NE(saved.find(l + "\r\n"), std::string::npos) << l << " in " << saved;
        // Read again: the same rows are not told again.
        ResetApplicationData();
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        LoadPresetFiles();
        EXPECT_EQ(Titles(0).back(), "Added");
        EXPECT_TRUE(App().StartUpNotices.empty());
        // The next case must start without this file or a copy of it.
        std::filesystem::remove(CustomProfilesFileName());
        std::filesystem::remove(CustomProfilesFileName() + ".bak");
    }
}

// The rows told are the ones not loaded now, once the user has seen the
// box: a program ended before it showed tells them again at the next start;
// a row added since is told again (with the others), none after they are
// taken out of the file, and the same row coming back later is told once
// more.
TEST_F(PresetFiles, RowsNotLoadedAreToldOnceForEachChangeOfThem)
{
    // One row for each reason not to load: an unknown category and a missing extension.
    const std::string first = Row("-4", "Fourth"), second = "<ROW id=\"-1\" name=\"No extension\"/>";
    // Seven starts in a row share one record of told rows. Start 0 tells but is not seen, so 1
    // tells again and 2 is quiet. Start 3 adds a row and tells, 4 has none and empties the record,
    // so 5 tells the first row anew and 6 is quiet.
    const struct {
        std::vector<std::string> Rows;
        bool Told;
        // True unless a start says otherwise; only start 0 does.
        bool Seen = true;  // the program showed the box before it ended
    } starts[] = {{{first}, true, false}, {{first}, true},          {{first}, false}, {{first, second}, true},
                  {{}, false},            {{first}, true},          {{first}, false}};
    for (const auto& start : starts) {
        // The loop variable is a reference into the array, so the subtraction gives the number of
        // the start.
        SCOPED_TRACE(std::to_string(&start - starts));
        ResetApplicationData();
        App().ProgramFolder = program_;
        App().AppDataFolder = dir_.file("appdata");
        // A preset that loads each time, so that even the start without foreign rows has a file
        // with something in it.
        std::vector<std::string> rows = {Row("-1", "Mine")};
        rows.insert(rows.end(), start.Rows.begin(), start.Rows.end());
        WriteTextFile(CustomProfilesFileName(), FormatsText(rows));
        LoadPresetFiles();
        EXPECT_EQ(App().StartUpNotices.size(), start.Told ? 1u : 0u);
        // Left out for an unseen start: the next reset drops the notice without its callback, as a
        // program ended early would.
        if (start.Seen)
            SeeNotices();
    }
}

// A file not read whole that also holds rows of unknown categories: one
// report tells both, the copy's name and the file's.
TEST_F(PresetFiles, ACustomFileNotReadWholeWithUnknownRowsIsToldOnce)
{
    const std::string original = "<?xml?>\r\n<DATAPACKET>\r\n<ROWDATA>\r\n" + Row("-1", "One") + "\r\n" +
                                 Row("-3", "Unknown") + "\r\n<ROW id=\"-1\" name=\"Thr";  // cut short
    WriteTextFile(CustomProfilesFileName(), original);
    LoadPresetFiles();
    EXPECT_EQ(Titles(0), (std::vector<std::string>{"One"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_LoadProfiles", "CLM_LoadFormats", "CLM_LoadCustomFormats"}));
    // The last report is the custom file's, since the shipped files are read before it.
    const std::string told = PendingReports().back().Message;
    EXPECT_NE(told.find(CustomProfilesFileName() + ".bak"), std::string::npos) << told;
    EXPECT_NE(told.find("Rows not loaded stay in the file as they are: " + CustomProfilesFileName()), std::string::npos)
        << told;
    SaveCustomProfiles();
    const std::string written = ReadTextFile(CustomProfilesFileName());
    // Looking for the line ends on both sides shows that the row stands alone on its line and has
    // not been altered.
    EXPECT_NE(written.find("\r\n" + Row("-3", "Unknown") + "\r\n"), std::string::npos) << written;
    // The cut row had no line end of its own; it gets one, or the closing line would run on behind
    // it.
    EXPECT_NE(written.find("\r\n<ROW id=\"-1\" name=\"Thr\r\n"), std::string::npos)
        << "the cut row is the user's text too: " << written;
    EXPECT_EQ(ReadTextFile(CustomProfilesFileName() + ".bak"), original);
}

TEST_F(PresetFiles, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string old = FormatsText({Row("-1", "Old")});
    WriteTextFile(CustomProfilesFileName(), old);
    // Taken before the data folder changes, because the file name is made from that folder.
    const std::string oldFile = CustomProfilesFileName();
    App().Profiles.push_back({"Custom", "-1", "menucustom", {}});
    // Two folder levels that do not exist, so the new file cannot be created there.
    App().AppDataFolder = dir_.file("appdata/missing/deeper");
    SaveCustomProfiles();
    // The failure arrives as a report under the save's own mark, with no exception reaching the
    // caller.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_SaveCustomFormats"}));
    EXPECT_EQ(ReadTextFile(oldFile), old);
}
