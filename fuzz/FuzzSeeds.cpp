// tarnello_fuzz_seeds SOURCE_DIR DATA_DIR OUT_DIR: writes the seed corpus of
// every fuzz target into OUT_DIR/corpus/<target>/ and the dictionaries of the
// text formats into OUT_DIR/dict/<target>.dict, made with the project's own
// writers: the generated skin (DATA_DIR/skin-new), option texts taken from
// the option tests' tables, form descriptions the writer produces, pictures
// the codecs write, INI and registry files their classes write, the
// program's shipped presets and language files (tools/datagen) and a custom
// presets file the program's writer makes from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppFuzz.h"
#include "FuzzForm.h"
#include "FuzzSupport.h"
#include "app/core/AppData.h"
#include "app/core/PresetFiles.h"
#include "app/core/TextFiles.h"
#include "engine/bindings/FFLoad.h"
#include "engine/transcode/FFmpegOptions.h"
#include "platform/classes/FormWriter.h"
#include "platform/classes/IniFiles.h"
#include "platform/classes/Registry.h"
#include "platform/classes/StringList.h"
#include "platform/gdi/BmpFormat.h"
#include "platform/gdi/IconFormat.h"
#include "platform/gdi/JpegFormat.h"
#include "platform/gdi/PngFormat.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ListViews.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TreeViews.h"
#include "skin/core/BitmapStreams.h"
#include "skin/core/CompressedSkin.h"
#include "skin/core/SkinData.h"

namespace fs = std::filesystem;
using namespace tarnello::fuzz;

namespace {

// Builds inputs as byte strings, in memory or through working files under Out, and passes them to
// Seed, while collected words go to Dictionary. main sets Out before anything else, since the
// helpers build their paths from it, then clears the old corpus, binds the FFmpeg libraries and
// runs the seed makers in turn. Where a target takes mode bytes, the maker puts them in front of
// the data itself. An Exception thrown by one maker stops the run, so the makers after it write
// nothing.
std::string Out;

// Binary mode keeps line ends and zero bytes as they are in the file. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadText(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Seed Name of Target; Prefix goes before the bytes (a target's mode byte).
void Seed(const std::string& Target, const std::string& Name, const std::string& Bytes)
{
    const std::string dir = Out + "/corpus/" + Target;
    // Many seeds share one folder; creating a folder that already exists is not an error.
    fs::create_directories(dir);
    WriteFileText(dir + "/" + Name, Bytes);
}

// The length comes from the vector's range, so zero bytes inside a picture are kept.
std::string Bytes(const std::vector<uint8_t>& Data) { return std::string(Data.begin(), Data.end()); }

// One dictionary entry per word, quoted and escaped as libFuzzer reads them.
void Dictionary(const std::string& Target, const std::set<std::string>& Words)
{
    fs::create_directories(Out + "/dict");
    // Opening the stream truncates the file, so a second call for the same target would replace
    // the first one's words. Collect all words of a target in one set and call this once.
    std::ofstream f(Out + "/dict/" + Target + ".dict");
    for (const std::string& w : Words) {
        f << '"';
        // The unsigned type matters: as signed chars, bytes from 128 up would be negative and
        // would not print as two hex digits.
        for (unsigned char c : w) {
            if (c == '"' || c == '\\')
                f << '\\' << c;
            else if (c < 32 || c > 126) {
                // Room for the backslash, the x, two digits and the closing zero. A line feed, for
                // example, becomes \x0A.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                f << hex;
            } else
                f << c;
        }
        f << "\"\n";
    }
}

// ---- option texts -------------------------------------------------------

void OptionSeeds(const std::string& Source)
{
    // The option texts of the tests' tables: string literals that start with "-".
    std::set<std::string> texts;
    // The pattern steps over escaped characters so that a match ends at the literal's real closing
    // quote. Group 1 is the text between the quotes, such as -c:v mpeg4.
    static const std::regex literal(R"re("(-[^"\\]*(?:\\.[^"\\]*)*)")re");
    for (const char* test : {"OptionsTest.cpp", "OptionsStreamTest.cpp", "OptionsTargetTest.cpp"}) {
        const std::string code = ReadText(Source + "/tests/engine/" + test);
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) {
            // Literals with a backslash are left out because their escapes are not decoded here;
            // the raw source text would differ from the string the test uses.
            std::string t = (*it)[1];
            if (t.find('\\') == std::string::npos)
                texts.insert(t);
        }
    }
    int n = 0;
    // The set is sorted and free of duplicates, so the same tests give the same numbering. Only
    // the second call advances n, which gives both seeds of a text the same number.
    for (const std::string& t : texts) {
        // The line breaks place the text: a leading one leaves the input options empty, while two
        // trailing ones leave the output options and presets empty. Both seeds are two bytes
        // longer than the text, so a text of odd length runs with HaltOnInvalidOption off.
        Seed("encoder_options", "output-" + std::to_string(n), "\n" + t + "\n");
        Seed("encoder_options", "input-" + std::to_string(n++), t + "\n\n");
    }
    // Only the first two line breaks separate parts. The input options are "-ss 0.1", the output
    // options "-c:v mpeg4 -b:v 300k", and the rest, with its own line breaks, is the presets text.
    Seed("encoder_options", "presets", "-ss 0.1\n-c:v mpeg4 -b:v 300k\nqscale=3\nflags=+qscale\n");

    std::set<std::string> words = {":", ",", "v", "a", "s", "d", "p:", "m:", "#", "0:", "1:", "copy", "k", "M"};
    {
        TFFmpegOptions table;
        // The table ends at an entry with a null name. Each name is added with and without the
        // "no" prefix, whether or not the option is a switch.
        for (const TOptionDef* po = table.Options(); po->name; ++po) {
            words.insert(std::string("-") + po->name);
            words.insert(std::string("-no") + po->name);
        }
    }
    Dictionary("encoder_options", words);

    Seed("decoder_options", "plain", "\n0\n");
    Seed("decoder_options", "format", "matroska\n1\nprobesize=5000000\n");
    Seed("decoder_options", "unicode-file", "\n2\nanalyzeduration=100000\nfflags=+genpts\n");
    Seed("decoder_options", "file", "matroska\n3\nignore_editlist=1\nb=100k\n");
    Dictionary("decoder_options", {"matroska", "avi", "mov", "image2", "rawvideo", "probesize=", "analyzeduration=",
                                   "fflags=", "b=", "threads=", "=", "\n"});

    int i = 0;
    for (const char* sel : {"v", "a", "s", "d", "t", "V", "a:1", "v:0", "p:1", "p:2:a", "p:1:a:0", "#0x101", "#257",
                            "i:0x102", "m:language", "m:language:eng", "u", "disp:attached_pic", "0", "5", "a:m:language:fre"})
        Seed("stream_specifier", "specifier-" + std::to_string(i++), sel);
    Dictionary("stream_specifier", {"v", "a", "s", "d", "t", "V", ":", "p:", "m:", "#", "i:", "u", "language", "eng", "0x"});
}

// ---- skins ----------------------------------------------------------------

// Section names and keys of an INI text, as dictionary words.
void AddIniWords(const std::string& Text, std::set<std::string>& Words)
{
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        // A header keeps its brackets and a key keeps its equals sign, so "count=1" gives
        // "count=". The value is dropped, and a line that starts with "=" gives no word.
        if (!line.empty() && line[0] == '[')
            Words.insert(line.substr(0, line.find(']') + 1));
        else if (size_t eq = line.find('='); eq != std::string::npos && eq > 0)
            Words.insert(line.substr(0, eq + 1));
    }
}

// The compressed skin's payload of Skin without its pictures (the form's
// pictures emptied, the further pictures dropped): small enough to mutate
// quickly.
std::string PayloadWithoutPictures(TspSkinData& Skin)
{
    // This changes the caller's skin for good, so anything that needs its pictures must be done
    // before the call.
    Skin.FActivePictures.clear();
    Skin.FActivePicturesNames.Clear();
    for (TBitmap* form : {Skin.FPicture.get(), Skin.FInActivePicture.get(), Skin.FMask.get(),
                          Skin.FRollUpPicture.get(), Skin.FRollUpMask.get()})
        form->SetSize(0, 0);
    // The stored skin is filled from the emptied one and then unpacked again, which gives the
    // plain payload bytes. A mutation therefore reaches the payload itself and not a compressed
    // stream.
    TspCompressedStoredSkin stored(nullptr);
    stored.LoadFromSkinData(&Skin);
    TMemoryStream payload;
    stored.DeCompressToStream(&payload);
    // The payload is binary, so its size is passed along; building the string from the pointer
    // alone would stop at the first zero byte.
    return std::string(static_cast<const char*>(payload.Memory()), size_t(payload.Size()));
}

void SkinSeeds(const std::string& Data)
{
    const std::string ini = Data + "/skin-new/skin.ini";
    const std::string text = ReadText(ini);
    Seed("skin_ini", "skin-new.ini", text);
    // Small skins: the sections every skin needs, with one skin object or
    // one control piece each. They load in a few milliseconds where the
    // whole skin takes a fifth of a second, and still pass the skin check.
    std::vector<std::pair<std::string, std::string>> pieces;  // name, skin.ini text
    {
        // Kept in file order, each with its header line, so that joining some of them gives a
        // valid INI text again.
        std::vector<std::pair<std::string, std::string>> sections;  // name, text with its header
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // For "[VERSION]" the closing bracket is at index 8, so seven characters from index 1
            // give the name.
            if (!line.empty() && line[0] == '[')
                sections.emplace_back(line.substr(1, line.find(']') - 1), "");
            // Lines ahead of the first header belong to no section and are dropped.
            if (!sections.empty())
                sections.back().second += line + "\n";
        }
        // Returns a copy of the first section with this name, or an empty string when there is
        // none, so a missing section simply adds nothing to a piece.
        auto section = [&](const std::string& Name) {
            for (const auto& [name, body] : sections)
                if (name == Name)
                    return body;
            return std::string();
        };
        // The big pictures swapped for small ones (the pieces' rectangles
        // then reach past the picture, which the reader must bear too).
        std::string core;
        for (const char* name : {"VERSION", "PICTURES", "CURSORS", "FORMINFO", "SKINCOLORS"})
            core += section(name);
        // The equals sign in the search text ties the match to the start of a value. Only the
        // first match in the shared text is replaced, and a name that does not occur is passed
        // over.
        for (const auto& [big, small] : {std::pair{"=pieces.bmp", "=hint.bmp"}, std::pair{"=frame.bmp", "=layer.bmp"}})
            if (const size_t at = core.find(big); at != std::string::npos)
                core.replace(at, std::strlen(big), small);
        // Each list's entries become pieces of their own, and the other list is written with a
        // count of zero so that both sections are present in every piece.
        for (const char* list : {"SKINOBJECTS", "SKINCONTROLS"}) {
            const char* other = std::string(list) == "SKINOBJECTS" ? "SKINCONTROLS" : "SKINOBJECTS";
            std::istringstream entries(section(list));
            std::string entry;
            while (std::getline(entries, entry)) {
                const size_t eq = entry.find('='), colon = entry.find(':');
                // Skips the section's header, its count and other lines that are not entries of
                // the form number=name:rest.
                if (eq == std::string::npos || colon == std::string::npos || entry.compare(0, 6, "count=") == 0)
                    continue;
                // The name between "=" and ":" is also the name of the section that describes the
                // piece. An entry "7=close:x" gives "close", takes in the section [close], and is
                // written back as "0=close:x" because it is now the only one in its list.
                const std::string name = entry.substr(eq + 1, colon - eq - 1);
                pieces.emplace_back(name, core + "[" + list + "]\ncount=1\n0=" + entry.substr(eq + 1) + "\n" +
                                              section(name) + "[" + other + "]\ncount=0\n");
            }
        }
        for (const auto& [name, ini] : pieces)
            Seed("skin_ini", "piece-" + name, ini);
    }
    std::set<std::string> words = {"[", "]", "=", ",", ".bmp", ".jpg", ".cur", "0,0,0,0", "-1"};
    AddIniWords(text, words);
    Dictionary("skin_ini", words);

    // The compressed skin: the whole file, and the payload of the skin
    // without its pictures.
    TspSkinData skin(nullptr);
    skin.BuildMode = true;
    if (!skin.LoadFromFile(ini))
        throw Exception("cannot load " + ini + ": " + skin.LastError());
    const std::string file = Out + "/skin.tsk";
    // Must come before PayloadWithoutPictures below, which empties the pictures of this same skin
    // object.
    skin.SaveToCompressedFile(file);
    // The zero mode byte is built with an explicit count because a literal holding only a zero
    // byte would count as an empty C string and add nothing.
    Seed("compressed_skin", "skin-new", std::string(1, '\0') + ReadText(file));
    Seed("compressed_skin", "payload", "\1" + PayloadWithoutPictures(skin));
    fs::remove(file);
    // The payload of each small skin.
    {
        const std::string folder = Out + "/piece-skin";
        // The pieces name their pictures by file name, so each one is loaded from a folder that
        // holds copies of them. Only skin.ini is written anew for each piece.
        CopyFolderFiles(Data + "/skin-new", folder);
        for (const auto& [name, ini] : pieces) {
            WriteFileText(folder + "/skin.ini", ini);
            TspSkinData part(nullptr);
            part.BuildMode = true;
            // One piece that does not load ends the whole run, so a change to the skin that breaks
            // a piece shows up here.
            if (!part.LoadFromFile(folder + "/skin.ini"))
                throw Exception("cannot load the skin piece " + name + ": " + part.LastError());
            Seed("compressed_skin", "piece-" + name, "\1" + PayloadWithoutPictures(part));
        }
        fs::remove_all(folder);
    }
    Dictionary("compressed_skin", words);

    // The skin library's bitmap stream form, a PCX picture, rectangle texts.
    TspBitmap bitmap;
    bitmap.SetSize(5, 3);
    // The sum is made unsigned so that the product wraps round instead of overflowing a signed
    // type. Pixels with the same x + y get the same value, which draws diagonal bands.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            *bitmap.GetPixelPtr(x, y) = TspColor(0x00FF00FFu * unsigned(x + y));
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    TspBitmapLink link;
    // The rectangle lies inside the 5 x 3 bitmap: its right edge is 4 and its bottom edge 3.
    link.SetName("piece");
    link.SetRect(TRect(1, 1, 4, 3));
    link.SaveToStream(&stream);
    // The same bitmap and link follow once more with nothing in between, so the second pair starts
    // exactly where the first one ends.
    bitmap.SaveToStream(&stream);
    link.SaveToStream(&stream);
    Seed("skin_bitmap", "stream", std::string(1, '\0') + std::string(static_cast<const char*>(stream.Memory()),
                                                                       size_t(stream.Size())));
    // An 8-bit PCX of 4 x 2 pixels: header, run-length rows, palette.
    std::string pcx(128, '\0');
    // The header starts as 128 zero bytes, so fields not set here, such as the left and top edges,
    // stay zero.
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    // The edges are inclusive: 3 means four pixels across and 1 means two rows.
    pcx[8] = 3, pcx[10] = 1;             // xmax, ymax
    pcx[65] = 1, pcx[66] = 4;            // planes, bytes per line
    // A byte with its two top bits set holds a run length in the lower six. C4 01 is therefore
    // four pixels of 1, the first row; 02 03 are single pixels and C2 04 is two pixels of 4, the
    // second row.
    pcx += std::string("\xC4\x01", 2) + std::string("\x02\x03\xC2\x04", 4);
    // This marker byte must stand directly before the palette of 256 three-byte colours, which
    // ends the file. The whole picture is 128 + 6 + 1 + 768 = 903 bytes.
    pcx += '\x0C';
    for (int i = 0; i < 256; ++i)
        pcx += {char(i), char(255 - i), char(i / 2)};
    Seed("skin_bitmap", "pcx", "\1" + pcx);
    // The literal is split after the mode byte because an octal escape takes up to three digits:
    // joined, \2 and the 1 after it would be read as one character.
    Seed("skin_bitmap", "rect", "\2" "1,2,30,40");
    Seed("skin_bitmap", "rect-spaced", "\2" " 1 , 2 , 30 , 40 ");
}

// ---- pictures -------------------------------------------------------------

TDibImage Picture(int BitCount)
{
    TDibImage image;
    // With an odd width, rows do not fill whole bytes at low depths: seven pixels take 7 bits at
    // one bit each and 28 bits at four.
    image.Allocate(7, 5, BitCount);
    // Only depths up to 8 bits use a palette, which gets one entry for each possible pixel value:
    // 2, 16 or 256.
    if (BitCount <= 8)
        for (int i = 0; i < (1 << BitCount); ++i)
            image.Palette.push_back(uint32_t(i * 0x010203));
    // The inner loop runs to the row's stride and not to its width in pixels. Values are cut to a
    // byte: x = 7 in row 0 gives 259, stored as 3.
    for (int y = 0; y < image.Height; ++y)
        for (size_t x = 0; x < image.Stride(); ++x)
            image.Row(y)[x] = uint8_t(x * 37 + y * 11);
    image.HasAlpha = BitCount == 32;
    return image;
}

void PictureSeeds()
{
    std::string concatenated;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        std::vector<uint8_t> bmp;
        WriteBmp(Picture(bits), bmp);
        Seed("pictures", "bmp-" + std::to_string(bits), std::string(1, '\0') + Bytes(bmp));
        // Collects the six files back to back without mode bytes between them, to be used as one
        // stream.
        concatenated += Bytes(bmp);
    }
    Seed("pictures", "bmp-stream", "\5" + concatenated);
    for (int bits : {24, 32}) {
        std::vector<uint8_t> png;
        WritePng(Picture(bits), png);
        Seed("pictures", "png-" + std::to_string(bits), "\1" + Bytes(png));
    }
    for (bool gray : {false, true}) {
        std::vector<uint8_t> jpeg;
        WriteJpeg(Picture(24), jpeg, 75, gray);
        Seed("pictures", gray ? "jpeg-gray" : "jpeg", "\2" + Bytes(jpeg));
    }
    std::vector<TIconImage> icons(2);
    icons[0].Image = Picture(32);
    icons[1].Image = Picture(8);
    // Set before either file is written; the point lies inside the 7 x 5 picture. The same image
    // then goes into the cursor file by itself.
    icons[1].HotSpot = TPoint(2, 3);
    std::vector<uint8_t> ico, cur;
    WriteIcon(icons, ico);
    WriteIcon({icons[1]}, cur, true);
    Seed("pictures", "ico", "\3" + Bytes(ico));
    Seed("pictures", "cur", "\4" + Bytes(cur));
}

// ---- form descriptions -----------------------------------------------------

void FormSeeds()
{
    ::setenv("TARNELLO_BACKEND", "headless", 1);
    // Classes and pictures are set up before the form is built, in the same way as the form
    // description target does it.
    RegisterFuzzFormClasses();
    MakeFormPictures(Out + "/pictures");

    auto* form = new TFuzzForm(nullptr);
    form->SetName("FuzzForm");
    form->SetCaption("Described");
    auto* panel = new TPanel(form);
    // The names C1 to C8 match the members TFuzzForm publishes, so reading the description back
    // can bind each component to its member.
    panel->SetName("C1");
    panel->SetParent(form);
    panel->SetBounds(4, 4, 200, 100);
    auto* label = new TLabel(form);
    label->SetName("C2");
    label->SetParent(panel);
    label->SetCaption("Hello");
    auto* list = new TListBox(form);
    list->SetName("C3");
    list->SetParent(panel);
    list->Items()->SetCommaText("one,two,\"three four\"");
    auto* pages = new TPageControl(form);
    pages->SetName("C4");
    pages->SetParent(form);
    auto* sheet = new TTabSheet(form);
    sheet->SetName("C5");
    // The sheet is attached through its page control, and the tree is then placed on the sheet, so
    // the description holds objects nested several levels deep.
    sheet->SetPageControl(pages);
    sheet->SetCaption("Files");
    auto* tree = new TTreeView(form);
    tree->SetName("C6");
    tree->SetParent(sheet);
    TTreeNode* root = tree->Items()->Add(nullptr, "root");
    tree->Items()->AddChild(root, "child");
    auto* view = new TListView(form);
    view->SetName("C7");
    view->SetParent(form);
    view->Columns()->Add()->SetCaption("Name");
    view->Items()->Add()->SetCaption("item");
    auto* menu = new TPopupMenu(form);
    menu->SetName("C8");
    // The item is created with the menu as its owner, while the components before it have the
    // form.
    auto* item = new TMenuItem(menu);
    item->SetCaption("&Open");
    menu->Items()->Add(item);
    form->SetPopupMenu(menu);
    // The text must be taken while the form and its components still exist, so this stands before
    // Free.
    Seed("form_description", "form", WriteComponentText(form));
    form->Free();

    std::set<std::string> words = {"object ", "inherited ", "end", " = ", ": ", "(", ")", "<", ">", "[", "]", "{",
                                   "}", "item", "True", "False", "'", "#13", ".", "C1", "C2", "FuzzClick", "FuzzChange",
                                   "clRed", "clBtnFace", "$00FF00FF", "picture.bmp", "picture.png", "icons/strip.png"};
    // Class names a description can create; they need to be among those RegisterFuzzFormClasses
    // registers to be of use.
    for (const char* c : {"TFuzzForm", "TForm", "TScrollBox", "TPanel", "TBevel", "TImage", "TPaintBox", "TShape",
                          "TTimer", "TMainMenu", "TPopupMenu", "TMenuItem", "TActionList", "TAction", "TImageList",
                          "TLabel", "TEdit", "TMemo", "TListBox", "TMaskEdit", "TTabControl", "TPageControl",
                          "TTabSheet", "TUpDown", "TTreeView", "TListView"})
        words.insert(c);
    for (const char* p : {"Left", "Top", "Width", "Height", "Caption", "Text", "Color", "Font", "Font.Height",
                          "Font.Style", "Items.Strings", "Lines.Strings", "Align", "Anchors", "Visible", "Enabled",
                          "OnClick", "OnChange", "PopupMenu", "Picture", "Bitmaps", "NodeData", "ItemData", "Columns",
                          "Constraints.MinWidth", "ActivePage", "PageControl", "Action", "Images", "ShortCut"})
        words.insert(p);
    Dictionary("form_description", words);
}

// ---- INI files, string lists, the registry ---------------------------------

void ClassesSeeds(const std::string& Data)
{
    const std::string ini = Out + "/written.ini";
    {
        TMemIniFile f(ini);
        f.WriteString("Main", "Name", "value with spaces");
        f.WriteInteger("Main", "Count", -12);
        f.WriteBool("Main", "On", true);
        f.WriteFloat("Other", "Ratio", 1.5);
        // The values are held in memory until this call writes them, so it has to come before the
        // file is read back.
        f.UpdateFile();
    }
    Seed("ini_file", "written", ReadText(ini));
    Seed("ini_file", "skin-new", ReadText(Data + "/skin-new/skin.ini"));
    fs::remove(ini);
    Dictionary("ini_file", {"[", "]", "=", ";", "\r\n", "\n", "$", "0x", "\xEF\xBB\xBF"});

    // The entries differ in what the writer must handle: nothing special, a space, a quote, an
    // empty entry and a comma.
    TStringList list;
    list.Add("plain");
    list.Add("with space");
    list.Add("quote\"d");
    list.Add("");
    list.Add("comma,here");
    // Three bytes stand in front of the text: the mode, the delimiter and the quote character. The
    // explicit length keeps the leading zero byte.
    Seed("string_list", "comma", std::string("\0,\"", 3) + list.CommaText());
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    // The same entries written with the delimiter and quote character just set, which are also
    // named in the bytes in front.
    Seed("string_list", "delimited", "\1;'" + list.DelimitedText());
    Seed("string_list", "strict", "\5|\"a|b c|\"d|e\"");
    Seed("string_list", "text", std::string("\2\0\0", 3) + list.Text());
    Seed("string_list", "file-bom", std::string("\3\0\0", 3) + "\xEF\xBB\xBF" + list.Text());
    Dictionary("string_list", {"\"", "'", ",", ";", " ", "\"\"", "\r\n", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"});

    // The registry keeps its file in the user's configuration folder. Pointing that to a folder
    // under Out, before TRegistry is used, keeps this run away from the user's own settings.
    const std::string config = Out + "/config";
    fs::create_directories(config + "/tarnello");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        TRegistry reg;
        reg.OpenKey("\\Software\\Tarnello\\Tarnello", true);
        reg.WriteString("OutputPath", "/home/me/Videos");
        reg.WriteExpandString("Cache", "$HOME/cache");
        reg.WriteInteger("recentformatind", 3);
        reg.WriteFloat("Ratio", 0.75);
        reg.WriteBinaryData("Bytes", "\1\2\3", 3);
        // Without a leading backslash the path is taken from the key that is open, so this makes a
        // key two levels below it.
        reg.OpenKey("Sub\\Deeper", true);
        reg.WriteBool("Flag", true);
    }
    Seed("registry_file", "written", ReadText(TRegistry::StorageFileName()));
    // Only after the file has been read, since it lies in this folder.
    fs::remove_all(config);
    Dictionary("registry_file", {"[HKEY_CURRENT_USER\\", "[HKEY_LOCAL_MACHINE\\", "[-HKEY_CURRENT_USER\\", "]",
                                 "\"=\"", "=dword:", "=hex:", "=hex(2):", "@=", "\\\\", "\\\"", "\r\n"});
}


// ---- the application's data files -----------------------------------------

void AppSeeds()
{
    const std::string presets = ShippedDataFolder() + "/tarnello-profiles";
    const std::string languages = ShippedDataFolder() + "/languages";
    std::set<std::string> lists;
    std::vector<TFormat> formats;
    for (const char* language : {"0", "1"}) {
        const std::string profiles = ReadTextFile(presets + "/profiles" + language + ".dat");
        const std::string rows = ReadInvertedTextFile(presets + "/formats" + language + ".dat");
        Seed("preset_files", std::string("categories-") + language, "\0" + profiles);
        Seed("preset_files", std::string("presets-") + language, "\1" + rows);
        Seed("text_files", std::string("categories-") + language, "\0" + profiles);
        Seed("text_files", std::string("presets-") + language, "\1" + rows);
        // A few rows alone: a small input mutates many times faster.
        TStringList lines;
        lines.SetText(rows);
        std::string few;
        // Keeps the first six lines and the last two. Of 20 lines these are 0 to 5, 18 and 19; a
        // file of eight lines or fewer is kept whole.
        for (int i = 0; i < lines.Count(); ++i)
            if (i < 6 || i >= lines.Count() - 2)
                few += lines[i] + "\r\n";
        Seed("preset_files", std::string("few-presets-") + language, "\1" + few);
        for (int i = 0; i < lines.Count(); ++i) {
            if (lines[i].find("<ROW ") == std::string::npos)
                continue;
            TFormat f = ParseFormatRow(lines[i]);
            // Values are gathered in a set, so a list used by many rows or in both languages gives
            // one seed. This must happen before the row is moved into formats below.
            for (const std::string* l : {&f.VideoCodecs, &f.Resolutions, &f.FrameRates, &f.VideoBitRates,
                                         &f.AudioCodecs, &f.SampleRates, &f.Channels, &f.AudioBitRates})
                if (!l->empty())
                    lists.insert(*l);
            if (formats.size() < 4)
                formats.push_back(std::move(f));
        }
    }
    // The custom presets file as the program writes it, with values that
    // need entities.
    formats.front().Description = "\"quoted\" <tag> & 'apostrophe' name=\"x\"";
    // Starts from empty data so that the category added next has index 0, the value
    // CustomProfileIndex is given. CustomProfilesText reads both from App().
    ResetApplicationData();
    App().Profiles.push_back({"Custom Profiles", "-1", "menucustom", formats});
    App().CustomProfileIndex = 0;
    Seed("preset_files", "custom", "\2" + CustomProfilesText());
    // The length of 4 covers the zero mode byte and the three bytes of the byte order mark.
    Seed("text_files", "custom-bom", std::string("\0\xEF\xBB\xBF", 4) + CustomProfilesText());
    // Leaves only the first format, the one whose description needs entities.
    App().Profiles[0].Formats.resize(1);
    Seed("preset_files", "custom-one", "\2" + CustomProfilesText());
    ResetApplicationData();

    std::set<std::string> words = {"<ROW ", "/>", "<ROWDATA>", "</ROWDATA>", "</DATAPACKET>", "<category id=\"",
                                   " title=\"", " icon=\"", "</profile>", "<profile height=\"", "\"", "&amp;",
                                   "&quot;", "&lt;", "&gt;", "&apos;", "\r\n", "-1", "$", ",", "*"};
    static const std::regex attribute(R"re( ([a-z_]+)=")re");
    // The attribute names are taken from a row the program writes for an empty format, so they
    // follow the writer when it changes. The row needs a variable of its own because the regex
    // iterators point into it.
    const std::string row = CustomProfileRow(TFormat());
    for (std::sregex_iterator it(row.begin(), row.end(), attribute), end; it != end; ++it)
        words.insert(" " + std::string((*it)[1]) + "=\"");
    Dictionary("preset_files", words);

    int n = 0;
    for (const std::string& l : lists)
        Seed("option_lists", "list-" + std::to_string(n++), l);
    Dictionary("option_lists", {"$", ",", "*", "640*480", "kbps", "fps", "Hz"});

    const std::string table = ReadTextFile(languages + "/transl.dat");
    const std::string strings = ReadTextFile(languages + "/resource1.dat");
    Seed("translation", "table-english", "\0" + table);
    Seed("translation", "table-spanish", "\2" + table);
    Seed("translation", "strings", "\1" + strings);
    Seed("text_files", "strings", "\0" + strings);
    std::set<std::string> names = {"=", "\r\n", "\n", "1", "2", "3", "0", "-1", "English", "\xEF\xBB\xBF"};
    std::istringstream lines(strings);
    std::string line;
    while (std::getline(lines, line))
        if (size_t eq = line.find('='); eq != std::string::npos && eq > 0)
            names.insert(line.substr(0, eq + 1));
    Dictionary("translation", names);
    // After the byte order mark come valid UTF-8 characters of two, three and four bytes, then
    // sequences the encoding forbids: an overlong form, a surrogate and a value above U+10FFFF.
    Dictionary("text_files", {"\xEF\xBB\xBF", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\x80",
                              "\xED\xA0\x80", "\xF4\x90\x80\x80", "\r\n"});
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count returns 2 before anything is deleted; an Exception during the run
    // returns 1.
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarnello_fuzz_seeds SOURCE_DIR DATA_DIR OUT_DIR\n");
        return 2;
    }
    try {
        Out = argv[3];
        // Removes seeds left by an earlier run whose names are no longer written. The dictionaries
        // stay, as each is overwritten in full.
        fs::remove_all(Out + "/corpus");
        if (!FFLoader().Load(EncoderLibraries))
            throw Exception("cannot bind the FFmpeg libraries: " + FFLoader().LastErrMsg());
        OptionSeeds(argv[1]);
        SkinSeeds(argv[2]);
        PictureSeeds();
        FormSeeds();
        ClassesSeeds(argv[2]);
        AppSeeds();
    } catch (const Exception& e) {
        std::fprintf(stderr, "tarnello_fuzz_seeds: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
