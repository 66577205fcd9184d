// The skin library's string table: its built-in lines and the name lookup.
#include "skin/core/ResourceStrData.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceStrData, BuiltInLines)
{
    // The expected positions pin the order of the table. The shell and file texts begin at index
    // 131, and the last index, 173, goes with a count of 174, so a line put in anywhere but the
    // end shifts the checks below it.
    TspResourceStrData table(nullptr);
    // The skin library's own texts, then the shell views' and the file
    // dialogs' texts that came after them.
    EXPECT_EQ(table.ResStrings()->Count(), 174);
    EXPECT_EQ(table.CharSet(), 1);
    EXPECT_EQ((*table.ResStrings())[0], "MI_MINCAPTION=Mi&nimize");
    EXPECT_EQ((*table.ResStrings())[130], "DBNAV_REFRESH=REFRESH");
    EXPECT_EQ((*table.ResStrings())[131], "SHELL_VERB_OPEN=Open");
    EXPECT_EQ((*table.ResStrings())[167], "MSG_NOTAFILE=This is not a file:");
    EXPECT_EQ((*table.ResStrings())[168], "MSG_NOTAFOLDER=This is not a folder on disk:");
    EXPECT_EQ((*table.ResStrings())[169], "MSG_FILEMISSING=The file does not exist:");
    EXPECT_EQ((*table.ResStrings())[170], "MSG_LEFTOUT=Only regular files are opened; these were left out:");
    EXPECT_EQ((*table.ResStrings())[171], "MSG_NOTFILES=These are not files:");
    EXPECT_EQ((*table.ResStrings())[172], "MSG_GONE=no longer there");
    EXPECT_EQ((*table.ResStrings())[173], "SHELL_KIND_BROKENLINK=Broken link");
    const std::pair<const char*, const char*> cases[] = {
        {"MSG_BTN_OK", "OK"},
        {"msg_btn_ok", "OK"},
        {"FLV_LOOKIN", "Look in: "},
        {"MI_ROLLUPCAPTION", "Ro&llUp"},
        {"FIND_REPLACE_All", "Replace All"},
        {"PRNDLG_WARNING", "There are no printers in your system!"},
        {"NO_SUCH_NAME", ""},
        {"", ""},
    };
    // Names match without regard to case, and an unknown or empty name gives an empty text instead
    // of an error.
    for (const auto& [name, text] : cases)
        EXPECT_EQ(table.GetResStr(name), text) << name;
    // Every line is NAME=text with a distinct name.
    for (int i = 0; i < table.ResStrings()->Count(); ++i) {
        const std::string name = table.ResStrings()->Names(i);
        ASSERT_FALSE(name.empty()) << i;
        // IndexOfName gives the first match, so a repeated name would return the earlier index and
        // fail here.
        EXPECT_EQ(table.ResStrings()->IndexOfName(name), i) << name;
    }
}

TEST(ResourceStrData, ReplacedLines)
{
    TspResourceStrData table(nullptr);
    TStringList language;
    // Each line splits at its first equals sign, so EQUATION keeps "a=b". ERROR has an empty text,
    // which a caller of GetResStr can't tell from a missing name.
    language.SetText("MSG_BTN_YES=&Ja\nERROR=\nEQUATION=a=b\nDB_DELETE_QUESTION=first\nDB_DELETE_QUESTION=second\n");
    table.SetResStrings(&language);
    EXPECT_EQ(table.GetResStr("MSG_BTN_YES"), "&Ja");
    EXPECT_EQ(table.GetResStr("ERROR"), "");
    EXPECT_EQ(table.GetResStr("EQUATION"), "a=b");
    EXPECT_EQ(table.GetResStr("DB_DELETE_QUESTION"), "first");
    EXPECT_EQ(table.GetResStr("MSG_BTN_OK"), "");  // the defaults were replaced
    // The line goes straight into the list, past SetResStrings, and the next lookup has to find
    // it.
    table.ResStrings()->Add("MSG_BTN_OK=Okay");
    EXPECT_EQ(table.GetResStr("msg_btn_ok"), "Okay");
}

}  // namespace
