/*
 * Checks the two INI classes, TMemIniFile and TIniFile, against real files in a temporary folder.
 * One deliberately messy file is read through both of them behind their common base
 * TCustomIniFile, so a difference in parsing fails with the kind named. Further tests cover number
 * conversion, the moment at which each class touches the disk, and the errors for names or places
 * that cannot be stored. TMemIniFile holds its edits until UpdateFile, while TIniFile saves at
 * once and picks up what others wrote, so the tests read the file back between steps.
 */
#include "platform/classes/IniFiles.h"
#include "platform/classes/StringList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using tarnello::test::ReadTextFile;
using tarnello::test::TempDir;
using tarnello::test::WriteTextFile;

namespace {

// Line ends are mixed on purpose, CRLF after the first line and LF after the rest. Two keys clash
// apart from case (width and Width), one section comes twice, and one header lacks its closing
// bracket, so a single read meets these cases together.
const char* const kOddFile =
    "stray=before any section\r\n"
    "; leading comment\n"
    "[Video]\n"
    "Codec = h264 \n"
    "  width=640\n"
    "not a pair\n"
    "=no key\n"
    "; comment=not a key\n"
    "# hash=not a key either\n"
    "Width=999\n"
    "\n"
    "[broken section\n"
    "[ Audio ]\n"
    "rate=44100\n"
    "empty=\n"
    "[video]\n"
    "height=480\n"
    "[Empty]\n";

// Copies the list in order into a vector, so one comparison checks content, order and length and a
// failure prints both sides.
std::vector<std::string> Items(const TStrings& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(list[i]);
    return result;
}

// Both file classes must read the same file the same way.
std::unique_ptr<TCustomIniFile> Open(int kind, const std::string& fileName)
{
    // Kind 0 is the in-memory class and kind 1 the write-through one, matching the loop in the
    // first test.
    if (kind == 0)
        return std::make_unique<TMemIniFile>(fileName);
    return std::make_unique<TIniFile>(fileName);
}

}  // namespace

TEST(ClassesIniFile, KeysMatchWithoutCaseAndOddLinesAreIgnored)
{
    TempDir dir;
    WriteTextFile(dir.file("odd.ini"), kOddFile);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // "(default)" means the lookup failed. It differs from "", which is what the present but empty
    // key "empty" must give, so an empty value is not mistaken for a missing one.
    const Case cases[] = {
        {"Video", "codec", "h264"},
        {"VIDEO", "WIDTH", "640"},  // the first of two equal keys wins
        {"video", "height", "480"}, // a repeated section joins the first
        {"audio", "Rate", "44100"},
        {"Audio", "empty", ""},
        {"Video", "not a pair", "(default)"},
        {"Video", "; comment", "(default)"},
        {"Video", "# hash", "(default)"},
        {"Video", "", "(default)"},
        {"", "stray", "(default)"},
        {"broken section", "rate", "(default)"},
        {"Missing", "codec", "(default)"},
    };
    for (int kind = 0; kind < 2; ++kind) {
        auto ini = Open(kind, dir.file("odd.ini"));
        for (const auto& c : cases)
            EXPECT_EQ(ini->ReadString(c.section, c.key, "(default)"), c.expected)
                << kind << " [" << c.section << "] " << c.key;
        TStringList list;
        ini->ReadSections(&list);
        // A section is listed once, in the spelling of its first header: "[video]" adds no fourth
        // name. "[ Audio ]" loses its inner blanks, and a section without keys still counts.
        EXPECT_EQ(Items(list), (std::vector<std::string>{"Video", "Audio", "Empty"}));
        ini->ReadSection("VIDEO", &list);
        // The same list object is reused, so the call has to replace the old content. "height"
        // from the second [video] block follows the keys of the first, and "Width" is dropped as a
        // repeat of "width".
        EXPECT_EQ(Items(list), (std::vector<std::string>{"Codec", "width", "height"}));
        ini->ReadSectionValues("audio", &list);
        EXPECT_EQ(Items(list), (std::vector<std::string>{"rate=44100", "empty="}));
        EXPECT_TRUE(ini->SectionExists("empty"));
        EXPECT_FALSE(ini->SectionExists("broken section"));
        EXPECT_TRUE(ini->ValueExists("AUDIO", "EMPTY"));
        EXPECT_FALSE(ini->ValueExists("audio", "codec"));
    }
}

TEST(ClassesIniFile, OddLinesSurviveAWrite)
{
    TempDir dir;
    WriteTextFile(dir.file("odd.ini"), kOddFile);
    {
        TIniFile ini(dir.file("odd.ini"));
        // The key is matched without regard to case and keeps the file's spelling, so "Codec =
        // h264" becomes "Codec=vp9" and not "CODEC=vp9".
        ini.WriteString("video", "CODEC", "vp9");
        ini.WriteString("Audio", "channels", "2");
        ini.WriteString("New", "k", "v");
    }
    const std::string text = ReadTextFile(dir.file("odd.ini"));
    // The expected "channels=2" directly after "empty=" shows that a new key goes to the end of
    // its own section, not to the end of the file. The rewritten file uses CRLF even where the
    // input had LF.
    for (const char* kept : {"stray=before any section", "; leading comment", "not a pair", "=no key",
                             "; comment=not a key", "# hash=not a key either", "Width=999", "[broken section",
                             "Codec=vp9", "rate=44100\r\nempty=\r\nchannels=2", "[New]\r\nk=v"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    TMemIniFile again(dir.file("odd.ini"));
    EXPECT_EQ(again.ReadString("VIDEO", "codec", ""), "vp9");
    EXPECT_EQ(again.ReadString("video", "height", ""), "480");
}

TEST(ClassesIniFile, ReadIntegerFollowsTheStrictRules)
{
    struct Case {
        const char* text;
        int expected;
    };
    // -99 is the fallback, so it marks text that must be refused as a whole; "12a" may not read as
    // 12. Hex covers the full 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is one
    // above INT_MAX and is refused.
    const Case cases[] = {
        {"12", 12},           {"-7", -7},          {"+5", 5},           {"$1F", 31},
        {"0x10", 16},         {"0X1f", 31},        {"$FFFFFFFF", -1},   {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"2147483648", -99}, {"12a", -99},     {"1.5", -99},
        {"", -99},            {"0x", -99},         {"$", -99},          {"-", -99},
        {"1 2", -99},         {"  42  ", 42},      {"$G1", -99},        {"99999999999999999999", -99},
    };
    TMemIniFile ini(std::string{});
    for (const auto& c : cases) {
        // Values are stored trimmed, as they are when read from a file.
        TStringList lines;
        lines.Add("[s]");
        lines.Add(std::string("k=") + c.text);
        // The lines must replace those of the round before. If they were added instead, the first
        // of the equal keys would win and later cases would still read "12".
        ini.SetStrings(&lines);
        EXPECT_EQ(ini.ReadInteger("s", "k", -99), c.expected) << "'" << c.text << "'";
    }
    EXPECT_EQ(ini.ReadInteger("s", "missing", 7), 7);

    struct BoolCase {
        const char* text;
        bool fallback;
        bool expected;
    };
    // A number other than 0 is true, including "2" and "-1". "yes" is not a number, so the
    // fallback decides; it is tried with both fallbacks to show that the text itself has no
    // effect.
    const BoolCase bools[] = {{"1", false, true}, {"0", true, false}, {"2", false, true},
                              {"yes", true, true}, {"yes", false, false}, {"-1", false, true}};
    for (const auto& c : bools) {
        ini.WriteString("b", "k", c.text);
        EXPECT_EQ(ini.ReadBool("b", "k", c.fallback), c.expected) << c.text;
    }
    // Floats are written in short form: 0.1 stays "0.1" without rounding digits, and 1e20 becomes
    // "1E20" with no plus sign. An integer entry can also be read as a float.
    ini.WriteInteger("n", "i", -12);
    ini.WriteBool("n", "b", true);
    ini.WriteFloat("n", "f", 0.1);
    ini.WriteFloat("n", "g", 1e20);
    EXPECT_EQ(ini.ReadString("n", "i", ""), "-12");
    EXPECT_EQ(ini.ReadString("n", "b", ""), "1");
    EXPECT_EQ(ini.ReadString("n", "f", ""), "0.1");
    EXPECT_EQ(ini.ReadString("n", "g", ""), "1E20");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "f", 5), 0.1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "i", 5), -12);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "missing", 5), 5);
    // A decimal comma makes the text invalid, so the fallback 5 comes back rather than 1 or 1.5.
    ini.WriteString("n", "bad", "1,5");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "bad", 5), 5);
}

TEST(ClassesIniFile, MemIniFileWritesOnlyOnUpdate)
{
    TempDir dir;
    const std::string name = dir.file("mem.ini");
    TMemIniFile ini(name);
    ini.WriteString("A", "x", "1");
    // Empty text here means that the write has stayed in memory so far.
    EXPECT_EQ(ReadTextFile(name), "");
    ini.UpdateFile();
    EXPECT_EQ(ReadTextFile(name), "[A]\r\nx=1\r\n");

    // These edits stay in memory. "a" finds [A] and "X" finds x despite the case, [B] is made and
    // erased again, and erasing an unknown section does nothing, which leaves [A] with Y=2.
    ini.WriteInteger("a", "Y", 2);
    ini.WriteString("B", "z", "3");
    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    ini.EraseSection("not there");
    TStringList lines;
    ini.GetStrings(&lines);
    EXPECT_EQ(lines.Text(), "[A]\r\nY=2\r\n");

    TMemIniFile fromStrings(&lines);
    EXPECT_EQ(fromStrings.ReadInteger("a", "y", 0), 2);
    // An object built from lines has no file to save to, so UpdateFile raises until Rename
    // supplies a name.
    EXPECT_THROW(fromStrings.UpdateFile(), EIniFileException);
    // With true, Rename also loads the named file. That file still holds x=1 from the one
    // UpdateFile above, because the later edits were not saved; "gone" would mean no reload took
    // place.
    fromStrings.Rename(name, true);
    EXPECT_EQ(fromStrings.ReadString("A", "x", "gone"), "1");
}

TEST(ClassesIniFile, IniFileWritesThroughAndSeesOtherWriters)
{
    TempDir dir;
    const std::string name = dir.file("live.ini");
    TIniFile first(name);
    TIniFile second(name);
    EXPECT_FALSE(first.SectionExists("S"));
    first.WriteString("S", "k", "one");
    EXPECT_EQ(ReadTextFile(name), "[S]\r\nk=one\r\n");
    EXPECT_EQ(second.ReadString("s", "K", ""), "one");
    second.WriteString("S", "other", "two");
    EXPECT_EQ(first.ReadString("S", "other", ""), "two");
    // The first object writes again after the second added "other". Saving from a copy loaded
    // earlier would drop that key.
    first.WriteString("S", "k", "three");
    EXPECT_EQ(second.ReadString("S", "other", ""), "two") << "no update of one writer is lost";
    EXPECT_EQ(second.ReadString("S", "k", ""), "three");
    // The file changes behind both objects, so the next read has to come from the disk and not
    // from a remembered value.
    WriteTextFile(name, "[S]\nk=edited by hand\n");
    EXPECT_EQ(first.ReadString("S", "k", ""), "edited by hand");
    first.DeleteKey("S", "k");
    first.UpdateFile();
    // Deleting the last key leaves the section header in place, and UpdateFile does not bring the
    // key back.
    EXPECT_EQ(ReadTextFile(name), "[S]\r\n");
}

// A file with the longest name its folder takes is written too: the file
// written beside it first gets a shortened name.
TEST(ClassesIniFile, AFileWithTheLongestNameAFolderTakesIsWritten)
{
    TempDir dir;
    // 251 letters plus the 4 characters of ".ini" make 255 bytes, the usual limit for one name on
    // Linux file systems. Adding anything to this name for a file beside it would go over the
    // limit.
    const std::string name = dir.file(std::string(255 - 4, 'n') + ".ini");
    TIniFile ini(name);
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(TIniFile(name).ReadString("S", "k", ""), "v");
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    // The expected file adds 1 and anything else adds 100, so a total of 1 proves both that the
    // file exists and that no temporary file is left; one leftover would give 101.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path() == name ? 1 : 100;
    EXPECT_EQ(entries, 1);
}

TEST(ClassesIniFile, BadNamesAndUnwritableFilesRaise)
{
    TempDir dir;
    TIniFile ini(dir.file("x.ini"));
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Stored as they are, these names and values would read back as something else: "a=b" would
    // split at the equals sign, ";k" would become a comment, "[k" would look like a header, and a
    // line break would start a new line.
    const Case cases[] = {
        {"S", "a=b", "v"}, {"S", "", "v"}, {"S", "line\nbreak", "v"}, {"S", "k", "two\r\nlines"},
        {"S]", "k", "v"},  {"S", "[k", "v"}, {"S", ";k", "v"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.key;
    EXPECT_EQ(ReadTextFile(dir.file("x.ini")), "") << "nothing was written";

    // A missing folder is not created: the write fails and nothing appears.
    TIniFile nowhere(dir.file("absent/x.ini"));
    EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);
    // The failed write must leave no trace in the object either: a read still gives the default.
    EXPECT_EQ(nowhere.ReadString("S", "k", "default"), "default");
    struct stat st {};
    EXPECT_NE(stat(dir.file("absent").c_str(), &st), 0);

    // A folder in place of the file cannot be read.
    EXPECT_THROW(TMemIniFile{dir.path()}, EFOpenError);
    // A missing file is accepted by the constructor, as above, but a folder in its place raises at
    // once.
    EXPECT_THROW(TIniFile{dir.path()}, EFOpenError);
}
