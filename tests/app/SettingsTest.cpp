// Settings in the registry, the program's folders and the translations.
#include "AppTestSupport.h"
#include "app/core/AppFolders.h"
#include "app/core/PresetFiles.h"
#include "app/core/Settings.h"
#include "app/core/Translation.h"
#include "platform/classes/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/shell/UserFolders.h"
#include "skin/core/ResourceStrData.h"

#include <filesystem>

using tarnello::test::AppTest;
using tarnello::test::ReadTextFile;
using tarnello::test::WriteTextFile;

namespace {

// Drives the settings code through the global App() state: a test prepares the environment or the
// registry key, runs Start and checks App(), or fills App(), calls SaveSettings and reads the key
// back. That state outlives a single start, so a test that starts again calls ResetApplicationData
// first, or leftovers of the earlier start could pass for values just read. Folders are worked out
// from home_, HOME, XDG_CONFIG_HOME and user-dirs.dirs, which therefore have to be in place before
// Start or PrepareFolders. The translation tests leave the key alone and hand their tables to
// ReadTranslationTable or LoadLanguages.
class Settings : public AppTest {
protected:
    // Passing true creates a missing key, so even opening it to look ends the "no key yet" state
    // that first-start behaviour depends on. The caller owns the object; in a one-line
    // OpenKey()->Write... it is destroyed at the end of that statement, before the next Start
    // reads.
    std::unique_ptr<TRegistry> OpenKey()
    {
        auto reg = std::make_unique<TRegistry>();
        reg->SetRootKey(HKEY_CURRENT_USER);
        EXPECT_TRUE(reg->OpenKey(RegistryKey, true));
        return reg;
    }
    // PrepareFolders puts the default folders into App() and ReadSettings then lays stored values
    // over them; this order is what lets a stored OutputPath win.
    void Start()
    {
        PrepareFolders();
        ReadSettings();
    }
};

}  // namespace

TEST_F(Settings, FoldersFollowTheUserDirectories)
{
    std::filesystem::create_directories(home_ + "/.config");
    std::filesystem::create_directories(home_ + "/Docs");
    // Covers a comment line to skip, a value with $HOME to expand and an absolute path to take as
    // it is.
    WriteTextFile(home_ + "/.config/user-dirs.dirs",
                  "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_VIDEOS_DIR=\"/films\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), home_ + "/Docs");
    EXPECT_EQ(GetSpecialFolder(CSIDL_MYVIDEO), "/films");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home_ + "/.config");
    EXPECT_EQ(GetSpecialFolder(99), "");
    Start();
    // The base lies two levels below the documents folder, both with the same name, so here the
    // output goes to home_/Docs/Tarnello/Tarnello/Output.
    const std::string d = home_ + "/Docs/Tarnello/Tarnello";
    EXPECT_EQ(App().TempFilesFolder, d + "/Temp");
    EXPECT_TRUE(DirectoryExists(d + "/Temp"));
    EXPECT_EQ(App().ScreenShotsPath, d + "/Snapshots");
    EXPECT_EQ(App().OutputPath, d + "/Output");
    EXPECT_EQ(App().AppDataFolder, home_ + "/.config/tarnello");
    EXPECT_TRUE(DirectoryExists(App().AppDataFolder));
    // The registry's storage file sits in the application data folder, so moving XDG_CONFIG_HOME
    // moves the stored settings too.
    EXPECT_EQ(ExtractFileDir(TRegistry::StorageFileName()), App().AppDataFolder);
    EXPECT_EQ(App().OpenVideoDialogPath, "/films");  // no key yet: the videos folder
}

// A home without user-dirs.dirs (and without ~/Documents) gets the folders
// under ~/Documents, not directly in the home; a stored output folder wins.
TEST_F(Settings, WithoutUserDirectoriesTheFoldersGoUnderDocuments)
{
    // The two fallbacks differ: documents gets a subfolder of the home even if it does not exist,
    // videos gets the home itself.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), home_ + "/Documents");
    EXPECT_EQ(GetSpecialFolder(CSIDL_MYVIDEO), home_);
    Start();
    const std::string d = home_ + "/Documents/Tarnello/Tarnello";
    EXPECT_EQ(App().OutputPath, d + "/Output");
    EXPECT_TRUE(DirectoryExists(d + "/Output"));
    EXPECT_EQ(App().ScreenShotsPath, d + "/Snapshots");
    EXPECT_EQ(App().TempFilesFolder, d + "/Temp");
    EXPECT_FALSE(DirectoryExists(home_ + "/Tarnello"));

    const std::string mine = home_ + "/My Videos Out";
    // Made on disk before it is stored, so the result does not hang on how a stored path that does
    // not exist is treated.
    std::filesystem::create_directories(mine);
    OpenKey()->WriteString("OutputPath", mine);
    // Forgets the default output folder of the first start, so the path checked below can only
    // come from the registry.
    ResetApplicationData();
    Start();
    EXPECT_EQ(App().OutputPath, mine);
}

TEST_F(Settings, AUserWithoutAHomeGetsNoFolderAtTheRoot)
{
    setenv("HOME", "", 1);
    // The config folder has two sources, and XDG_CONFIG_HOME alone would still give CSIDL_APPDATA
    // an answer.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), "");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "");
    PrepareFolders();
    EXPECT_EQ(App().TempFilesFolder, "");
    EXPECT_EQ(App().AppDataFolder, "");
    EXPECT_EQ(App().OutputPath, "");
    EXPECT_FALSE(EnsureTempFilesFolder());
    // Joining a missing home with "/Tarnello" or "/Tarnello_temp" would name a folder at the root
    // of the file system.
    EXPECT_FALSE(DirectoryExists("/Tarnello"));
    EXPECT_FALSE(DirectoryExists("/Tarnello_temp"));
}

TEST_F(Settings, TheFallbackTemporaryFolderIsMadeWhenFirstNeeded)
{
    // Documents is a file, so nothing can be made below it.
    WriteTextFile(home_ + "/Docs", "");
    std::filesystem::create_directories(home_ + "/.config");
    WriteTextFile(home_ + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    PrepareFolders();
    EXPECT_EQ(App().TempFilesFolder, home_ + "/Tarnello_temp");
    // PrepareFolders only chooses the fallback path, so TempFilesFolder can name a folder that is
    // not there. Whoever writes to it has to call EnsureTempFilesFolder first and heed a false
    // answer.
    EXPECT_FALSE(DirectoryExists(App().TempFilesFolder));
    EXPECT_TRUE(EnsureTempFilesFolder());
    EXPECT_TRUE(DirectoryExists(home_ + "/Tarnello_temp"));
}

TEST_F(Settings, FirstStartPicksSpanishOnASpanishSystem)
{
    // Only the part before the underscore decides: es_ES and es_MX both give 1, de_DE gives 0 like
    // English.
    struct Case {
        const char* lang;
        int language;
    } cases[] = {{"es_ES.UTF-8", 1}, {"es_MX", 1}, {"en_US.UTF-8", 0}, {"de_DE.UTF-8", 0}, {"C", 0}};
    for (const Case& c : cases) {
        // The rounds are independent only as long as Start does not create the key; once it
        // exists, the stored language would count instead of LANG.
        ResetApplicationData();
        setenv("LANG", c.lang, 1);
        Start();
        EXPECT_EQ(App().LanguageIndex, c.language) << c.lang;
    }
    // With the key present its value counts, whatever the system says.
    setenv("LANG", "es_ES.UTF-8", 1);
    OpenKey()->WriteInteger("language", 0);
    ResetApplicationData();
    Start();
    EXPECT_EQ(App().LanguageIndex, 0);
}

TEST_F(Settings, SavingWritesEveryValueAndTheCustomFile)
{
    Start();
    auto& app = App();
    app.Profiles.push_back({"Video", "v", "i", {TFormat{}, TFormat{}}});
    app.Profiles.push_back({"Custom", "-1", "menucustom", {}});
    app.CustomProfileIndex = 1;
    // A reference into App(), taken after both push_backs because growing Profiles could
    // invalidate it. Format 1 of profile 0 gives the two indices different values, so a mix-up
    // between them shows in the checks below.
    TFormat& f = app.Profiles[0].Formats[1];
    f.VideoCodecName = "libx264";
    f.VideoBitRate = "1000000";
    f.FrameRate = "25000";
    f.Width = "640";
    f.Height = "360";
    f.AudioCodecName = "aac";
    f.AudioBitRate = "128000";
    f.SampleRate = "44100";
    f.Channel = "2";
    app.LastEditedProfileIndex = 0;
    app.LastEditedFormatIndex = 1;
    app.RecentProfileIndex = 0;
    app.RecentFormatIndex = 1;
    app.LanguageIndex = 1;
    app.UseAllCPUs = false;
    app.CustomCPUNumber = 3;
    // Only the folder of the chosen file is stored: /media/clips/a.mp4 becomes /media/clips. It is
    // written without having to exist; the check for that comes when it is read back.
    app.OpenDialogFiles = {"/media/clips/a.mp4"};
    SaveSettings();
    EXPECT_TRUE(PendingReports().empty());
    EXPECT_TRUE(FileExists(CustomProfilesFileName()));

    auto regp = OpenKey();
        TRegistry& reg = *regp;
    EXPECT_EQ(reg.ReadString("OutputPath"), app.OutputPath);
    EXPECT_EQ(reg.ReadString("OpenVideoDialogPath"), "/media/clips");
    EXPECT_EQ(reg.ReadString("ScreenShotsPath"), app.ScreenShotsPath);
    EXPECT_EQ(reg.ReadString("TempFilesFolder"), app.TempFilesFolder);
    EXPECT_EQ(reg.ReadInteger("recentformatind"), 1);
    EXPECT_EQ(reg.ReadInteger("recentprofileind"), 0);
    EXPECT_EQ(reg.ReadInteger("language"), 1);
    EXPECT_EQ(reg.ReadInteger("UseAllCPUs"), 0);
    EXPECT_EQ(reg.ReadInteger("CustomCPUNumber"), 3);
    EXPECT_EQ(reg.ReadInteger("lasteditedformatind"), 1);
    EXPECT_EQ(reg.ReadInteger("lasteditedprofileind"), 0);
    // The values of the last-edited format, Profiles[0].Formats[1], each under its own name and
    // stored as text, numbers included.
    const std::pair<const char*, const char*> strings[] = {
        {"videocodecname", "libx264"}, {"videobitrate", "1000000"}, {"framerate", "25000"},
        {"videowidth", "640"},         {"videoheight", "360"},      {"audiocodecname", "aac"},
        {"audiobitrate", "128000"},    {"samplerate", "44100"},     {"channels", "2"}};
    for (const auto& [name, value] : strings)
        EXPECT_EQ(reg.ReadString(name), value) << name;

    // Read back into a fresh state.
    ResetApplicationData();
    Start();
    EXPECT_EQ(App().LanguageIndex, 1);
    EXPECT_FALSE(App().UseAllCPUs);
    EXPECT_EQ(App().CustomCPUNumber, 3);
    EXPECT_EQ(App().RecentFormatIndex, 1);
    EXPECT_EQ(App().LastEditedFormatIndex, 1);
    // LastEditedValues keeps the nine strings in the order of the table above, so 0 is the video
    // codec and 8 the channels; the two ends are checked.
    EXPECT_EQ(App().LastEditedValues[0], "libx264");
    EXPECT_EQ(App().LastEditedValues[8], "2");
    EXPECT_EQ(App().OpenVideoDialogPath, App().MyVideosFolder) << "/media/clips does not exist";
}

TEST_F(Settings, FirstExitWritesTheDefaultsAndAVanishedPresetAsMinusOne)
{
    Start();
    App().Profiles.push_back({"Custom", "-1", "menucustom", {TFormat{}}});
    SaveSettings();
    {
        auto regp = OpenKey();
        TRegistry& reg = *regp;
        // No file was opened in this session, so the value is left out rather than written.
        EXPECT_FALSE(reg.ValueExists("OpenVideoDialogPath"));
        EXPECT_EQ(reg.ReadInteger("lasteditedformatind"), -1);
        EXPECT_EQ(reg.ReadInteger("lasteditedprofileind"), -1);
        EXPECT_FALSE(reg.ValueExists("videocodecname"));
    }
    // The last-edited preset was removed: its index is now past the end.
    struct Case {
        // With one profile holding one format, {0, 1} has a valid profile but a format past the
        // end, {1, 0} a profile past the end, and {5, 5} neither index valid. Each case has to
        // turn both indices into -1.
        int profile, format;
    } cases[] = {{0, 1}, {1, 0}, {5, 5}};
    for (const Case& c : cases) {
        App().LastEditedProfileIndex = c.profile;
        App().LastEditedFormatIndex = c.format;
        // Plants a wrong value, so the -1 read below must come from this round's save and not from
        // an earlier one.
        OpenKey()->WriteInteger("lasteditedformatind", 7);
        SaveSettings();
        auto regp = OpenKey();
        TRegistry& reg = *regp;
        EXPECT_EQ(reg.ReadInteger("lasteditedformatind"), -1) << c.profile << "," << c.format;
        EXPECT_EQ(reg.ReadInteger("lasteditedprofileind"), -1) << c.profile << "," << c.format;
    }
    EXPECT_TRUE(PendingReports().empty());
}

TEST_F(Settings, ValuesOfAnotherTypeOrOutOfRangeFallBackToTheDefaults)
{
    {
        auto regp = OpenKey();
        TRegistry& reg = *regp;
        // The text "1" would mean Spanish if it were converted; the expected 0 shows that a value
        // of the wrong type is ignored, not parsed. "4" for CustomCPUNumber works the same way and
        // gives 1.
        reg.WriteString("language", "1");
        reg.WriteInteger("OutputPath", 5);
        reg.WriteString("CustomCPUNumber", "4");
        reg.WriteInteger("recentformatind", -3);
        reg.WriteInteger("lasteditedprofileind", -9);
        // Valid by itself, but useless without its profile: the -9 above makes both last-edited
        // indices -1.
        reg.WriteInteger("lasteditedformatind", 2);
        // One zero byte, which would read as false if taken for a number; the expected default is
        // true.
        reg.WriteBinaryData("UseAllCPUs", "\0", 1);
        reg.WriteInteger("TempFilesFolder", 1);
    }
    Start();
    EXPECT_EQ(App().LanguageIndex, 0);
    EXPECT_EQ(App().CustomCPUNumber, 1);
    EXPECT_EQ(App().RecentFormatIndex, 0);
    EXPECT_EQ(App().RecentProfileIndex, 0);
    EXPECT_EQ(App().LastEditedProfileIndex, -1);
    EXPECT_EQ(App().LastEditedFormatIndex, -1);
    EXPECT_TRUE(App().UseAllCPUs);
    EXPECT_EQ(App().OutputPath, home_ + "/Documents/Tarnello/Tarnello/Output");
    EXPECT_EQ(App().TempFilesFolder, home_ + "/Documents/Tarnello/Tarnello/Temp");

    // Now the type is right and only the range is wrong: the number of CPUs starts at 1 and a
    // language index at 0.
    OpenKey()->WriteInteger("CustomCPUNumber", 0);
    OpenKey()->WriteInteger("language", -2);
    ResetApplicationData();
    Start();
    EXPECT_EQ(App().CustomCPUNumber, 1);
    EXPECT_EQ(App().LanguageIndex, 0);
}

TEST_F(Settings, AFailedRegistryWriteIsReportedAndTheCustomFileStillWritten)
{
    // Started while the config folder still works, so only the save meets the blocked one.
    Start();
    App().Profiles.push_back({"Custom", "-1", "menucustom", {}});
    // The registry file's folder is a file: no write can succeed.
    const std::string config = dir_.file("blocked");
    WriteTextFile(config, "");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SaveSettings();
    // Exactly one mark: the many values a save writes end in a single report, not one for each.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"CLM_RegDataWrite"}));
    EXPECT_EQ(PendingReports()[0].Message, "Error writing data to Registry");
    EXPECT_TRUE(FileExists(CustomProfilesFileName()));
}

// ---- translation ----

TEST_F(Settings, TranslatesByTheEnglishKey)
{
    // The first line is the number of languages, then come groups of one line per language, and an
    // empty answer means success. Eight lines in groups of two make the four texts per language
    // checked below; the language names are the first group, and the closing empty line is the
    // Spanish side of "Blank".
    ASSERT_EQ(ReadTranslationTable("2\nEnglish\nEspañol\nOpen\nAbrir\nOpen\nOtro\nBlank\n\n"), "");
    ASSERT_EQ(App().TranslationTable.size(), 2u);
    EXPECT_EQ(App().TranslationTable[0].size(), 4u);
    struct Case {
        int language;
        const char* key;
        const char* expected;
    } cases[] = {
        {1, "Open", "Abrir"},  // the first of two equal keys
        {1, "Blank", ""},      // an empty translation shows empty
        {1, "open", "open"},   // keys match exactly
        {1, "Missing", "Missing"},
        {0, "Open", "Open"},
        {1, "English", "Español"},
        {5, "Open", "Open"},
        {-1, "Open", "Open"},
    };
    for (const Case& c : cases) {
        // TranslateText goes by ShownLanguageIndex, not LanguageIndex. An index without a column,
        // such as 5 or -1, gives the key back.
        App().ShownLanguageIndex = c.language;
        EXPECT_EQ(TranslateText(c.key), c.expected) << c.language << " " << c.key;
    }

    ASSERT_EQ(ReadTranslationTable("2\na\nb\nc\nd\ne\nf\n"), "");
    EXPECT_EQ(App().TranslationTable[1].size(), 3u) << "seven lines hold three texts per language";
}

TEST_F(Settings, ABadTableLeavesEverythingEnglish)
{
    // Spanish is selected on purpose: English must come from the table being rejected, not from
    // the index.
    App().ShownLanguageIndex = 1;
    // A count beyond the lines there are (a huge one must not size a table).
    for (const char* text : {"", "two\na\nb\n", "0\na\n", "-2\na\nb\n", "\xEF\xBB\xBF", "3\na\nb\n",
                             "2\n", "1717986918\nOpen\n", "2147483647\n"}) {
        EXPECT_NE(ReadTranslationTable(text), "") << text;
        EXPECT_EQ(TranslateText("Open"), "Open");
        EXPECT_LE(App().TranslationTable.size(), 2u) << text;
    }
    // Ending inside a group: the full groups are kept, and it is said.
    EXPECT_NE(ReadTranslationTable("2\nOpen\nAbrir\nSave\n"), "");
    // The answer is a warning here, not a rejection: Open/Abrir is a full group and is used, while
    // "Save" has no partner line and falls back to its key.
    EXPECT_EQ(TranslateText("Open"), "Abrir");
    EXPECT_EQ(TranslateText("Save"), "Save");
}

TEST_F(Settings, LoadsTheLanguageFilesAndFallsBackToEnglish)
{
    const std::string folder = dir_.file("languages");
    std::filesystem::create_directories(folder);
    // A byte order mark and CRLF line ends, neither of which may end up in the count or the texts.
    // The literal is split after \xBF because a hex escape takes in every hex digit that follows,
    // and the 2 would become part of it.
    WriteTextFile(folder + "/transl.dat", "\xEF\xBB\xBF" "2\r\nEnglish\r\nEspañol\r\nOpen\r\nAbrir\r\n");
    // The digit in the name is the language index; language 0 uses the built-in strings, hence
    // "OK" in the cases below.
    WriteTextFile(folder + "/resource1.dat", "\xEF\xBB\xBFMSG_BTN_OK=Aceptar\r\n");
    struct Case {
        int index;
        int expected;
        const char* ok;
    } cases[] = {{1, 1, "Aceptar"}, {0, 0, "OK"}, {2, 0, "OK"}, {-1, 0, "OK"}};
    for (const Case& c : cases) {
        App().LanguageIndex = c.index;
        // A new object for each round, so "Aceptar" from the first case cannot linger into the
        // English ones.
        TspResourceStrData strings(nullptr);
        EXPECT_EQ(LoadLanguages(folder, &strings), "");
        // LoadLanguages corrects LanguageIndex itself: 2 and -1 have no column in a table of two
        // languages and become 0, without an error being returned.
        EXPECT_EQ(App().LanguageIndex, c.expected) << c.index;
        EXPECT_EQ(strings.GetResStr("MSG_BTN_OK"), c.ok) << c.index;
    }
    App().LanguageIndex = 1;
    EXPECT_EQ(LoadLanguages(folder, nullptr), "");
    EXPECT_EQ(TranslateText("Open"), "Abrir");
    // A language chosen while the program runs (the preferences) shows from
    // the next start: until then every text keeps the language the windows
    // were made in.
    App().LanguageIndex = 0;
    EXPECT_EQ(TranslateText("Open"), "Abrir");
    // Stands for the next start: loading is the moment when the shown language takes over
    // LanguageIndex.
    EXPECT_EQ(LoadLanguages(folder, nullptr), "");
    EXPECT_EQ(TranslateText("Open"), "Open");

    // Without a table everything stays English, and a table that is no table says so.
    App().LanguageIndex = 1;
    EXPECT_EQ(LoadLanguages(dir_.file("none"), nullptr), "");
    EXPECT_EQ(App().LanguageIndex, 0);
    EXPECT_EQ(TranslateText("Open"), "Open");
    // The length is given because the data begins with a NUL; built from the literal alone, the
    // string would be empty.
    WriteTextFile(folder + "/transl.dat", std::string("\0\1", 2));
    App().LanguageIndex = 1;
    // Unlike the missing table above, which is accepted silently, a damaged one returns a message;
    // both set the language back to 0.
    EXPECT_NE(LoadLanguages(folder, nullptr), "");
    EXPECT_EQ(App().LanguageIndex, 0);
}
