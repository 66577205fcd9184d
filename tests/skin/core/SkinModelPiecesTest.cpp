// The skin piece classes: every key of every class survives a load and save
// as canonical text, in the class's writing order, and the load rules that
// differ from a plain copy (defaults, corrections, misspelled keys) hold.
#include "skin/core/SkinBarPieces.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinPieceKinds.h"
#include "skin/core/SkinTextObjects.h"
#include "skin/core/SkinValues.h"
#include "skin/core/SkinWindowData.h"

#include "PieceSections.h"
#include "SkinModelTestSupport.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

using tarnello::test::IniFromText;
using tarnello::test::SectionText;
using namespace tarnello::test;

namespace {

// Builds a section with DistinctSection, loads and saves it through SavedKeys, and compares the
// result as rendered text, so a changed value, a lost or extra key and a changed order each fail.
// The name is also the lookup key into Corrections(), so it must match the entry there exactly.
void ExpectRoundTrip(const std::string& name, const MakeIO& make)
{
    SCOPED_TRACE(name);
    std::vector<KeyValue> input = DistinctSection(make);
    // Without this check a class that yields no keys would compare two empty sections and pass.
    ASSERT_FALSE(input.empty());
    const std::string section = make().Section;
    // The text must be rendered before the corrections are applied below. The load has to receive
    // the uncorrected values; otherwise the comparison could not show that the class itself makes
    // the correction.
    const std::string inputText = Render(section, input);
    auto fixes = Corrections().find(name);
    // For a class with corrections, only the expected value of a listed key is replaced. Its
    // position stays the same, so the order check covers corrected keys too.
    if (fixes != Corrections().end())
        for (auto& kv : input)
            if (auto f = fixes->second.find(kv.Key); f != fixes->second.end())
                kv.Value = f->second;
    EXPECT_EQ(Render(section, SavedKeys(make, inputText)), Render(section, input));
}

TEST(SkinModelPieces, EveryControlKindRoundTripsEveryKey)
{
    // The fixed count catches a kind dropped from the list, which the loop below would simply not
    // visit. Adding a kind means changing this number and the table of constructor values further
    // down.
    ASSERT_EQ(SkinControlKinds().size(), 33u);
    // The prefix keeps control and object names apart, since words such as button, label and gauge
    // occur in both lists and may have different corrections.
    for (const auto& kind : SkinControlKinds())
        ExpectRoundTrip("control:" + kind, [kind] { return ControlIO(kind); });
}

TEST(SkinModelPieces, EveryObjectKindRoundTripsEveryKey)
{
    ASSERT_EQ(SkinObjectKinds().size(), 16u);
    for (const auto& kind : SkinObjectKinds())
        ExpectRoundTrip("object:" + kind, [kind] { return ObjectIO(kind); });
}

TEST(SkinModelPieces, WindowDataRoundTripsEveryKey)
{
    // Window data has no kind word to create it from, so each class is named as a template
    // argument together with the section it is stored in.
    ExpectRoundTrip("popup", [] { return WindowIO<TspDataSkinPopupWindow>("POPUPWINDOW"); });
    ExpectRoundTrip("hint", [] { return WindowIO<TspDataSkinHintWindow>("HINTWINDOW"); });
    ExpectRoundTrip("layer", [] { return WindowIO<TspDataSkinLayerFrame>("LAYERFRAME"); });
    ExpectRoundTrip("colors", [] { return WindowIO<TspSkinColors>("SKINCOLORS"); });
}

// Creates a piece from each kind word and asks for the word back, so the two directions of the
// mapping must agree. A class shared by several words would still have to remember which word made
// it.
TEST(SkinModelPieces, KindWordsCreateTheirClassesAndNameThemBack)
{
    for (const auto& kind : SkinControlKinds()) {
        auto piece = CreateSkinControl(kind, "x");
        ASSERT_TRUE(piece) << kind;
        EXPECT_EQ(SkinControlKind(*piece), kind);
        EXPECT_EQ(piece->IDName, "x");
    }
    for (const auto& kind : SkinObjectKinds()) {
        auto object = CreateSkinObject(kind, "x");
        ASSERT_TRUE(object) << kind;
        EXPECT_EQ(SkinObjectKind(*object), kind);
    }
    // Kind words are matched with their exact case, and an unknown or empty word gives a null
    // result instead of an exception. Callers therefore have to test the pointer.
    EXPECT_FALSE(CreateSkinControl("Button", "x"));
    EXPECT_FALSE(CreateSkinControl("", "x"));
    EXPECT_FALSE(CreateSkinObject("BUTTON", "x"));
    // The cast also accepts a derived class, so this only requires that a memo can be used as an
    // edit control, while the loop above still requires its kind to come back as memo. The same
    // holds for the main menu bar button and the standard button.
    EXPECT_TRUE(dynamic_cast<TspDataSkinEditControl*>(CreateSkinControl("memo", "m").get()));
    EXPECT_TRUE(dynamic_cast<TspDataSkinStdButton*>(CreateSkinObject("mainmenubarbutton", "b").get()));
}

// Every piece kind starts, before any load, with the values its constructor
// gives: what a piece made in code (the skin generator's) holds and writes
// for every field it does not set. The keys listed are those a new piece
// saves with a value other than 0, "0,0", "0,0,0,0" or the empty text; each
// load default that differs (the button's animation interval of 25, the
// control bar's band offsets of 3, the magenta transparent colours that a
// load turns into 0) must not leak into the new piece.
TEST(SkinModelPieces, EveryKindStartsWithItsConstructorValues)
{
    using Keys = std::map<std::string, std::string>;
    // Takes the base set by value, so the shared sets below stay unchanged when a kind extends
    // them. A key present in both takes its value from the second set.
    auto with = [](Keys base, const Keys& more) {
        for (const auto& [k, v] : more)
            base[k] = v;
        return base;
    };
    // The indexes must be listed because they start at -1, and the filter further down drops only
    // zero and empty values. Every set for a control kind is built on this one, so a change here
    // affects the whole control table.
    const Keys control{{"pictureindex", "-1"}, {"maskpictureindex", "-1"}, {"cursorindex", "-1"}};
    const Keys custom = with(control, {{"stretchtype", "stfull"}});
    const Keys frames = with(control, {{"framescount", "1"}, {"framesplacement", "fphorizontal"}});
    const Keys button = with(custom, {{"fontname", "Arial"}, {"fontheight", "12"}, {"morphkind", "mkdefault"},
                                      {"glowlayerpictureindex", "-1"}, {"glowlayermaskpictureindex", "-1"},
                                      {"glowlayeralphablendvalue", "255"}});
    const Keys font12 = with(custom, {{"fontname", "Arial"}, {"fontheight", "12"}});
    const Keys listbox = with(custom, {{"fontname", "Arial"}, {"fontheight", "14"}, {"captionfontname", "Arial"},
                                       {"captionfontheight", "14"}});
    // Colours are saved as decimal numbers: 16777215 is 0xFFFFFF, and 16711935 in the tables below
    // is 0xFF00FF, that is 255 * 65536 + 255.
    const Keys native = with(control, {{"fontname", "Arial"}, {"fontheight", "14"}, {"bgcolor", "16777215"}});
    // Frame objects save activepictureindex and activemaskpictureindex where the controls above
    // have pictureindex and maskpictureindex, so their sets cannot be built on the control set.
    const Keys object{{"activepictureindex", "-1"}, {"activemaskpictureindex", "-1"}, {"cursorindex", "-1"},
                      {"morphkind", "mkdefault"}, {"glowlayerpictureindex", "-1"},
                      {"glowlayermaskpictureindex", "-1"}, {"glowlayeralphablendvalue", "255"}};
    // A new standard button saves the command cmclose, while loading a section without a command
    // gives cmDefault, as ObjectLoadRules checks. The two starting points must not be merged.
    const Keys frameButton = with(object, {{"groupindex", "-1"}, {"alphamaskpictureindex", "-1"},
                                           {"alphamaskactivepictureindex", "-1"},
                                           {"alphamaskinactivepictureindex", "-1"}, {"command", "cmclose"}});
    // Holds the complete expected set for each kind, not a selection: a key with a value outside
    // the filtered ones that is missing here fails the comparison just as a wrong value does.
    const std::map<std::string, Keys> controls{
        {"slider", control},
        {"bevel", control},
        {"panel", with(font12, {{"bgpictureindex", "-1"}, {"alignment", "tacenter"},
                                {"grippertransparentcolor", "16711935"}})},
        {"expanel", with(font12, {{"buttonstransparentcolor", "16711935"}})},
        {"menubutton", button},
        {"button", button},
        {"checkradio", with(font12, {{"morphkind", "mkdefault"}})},
        {"gauge", with(custom, {{"fontname", "Arial"}, {"fontheight", "14"}, {"progresstransparentcolor", "16711935"}})},
        {"splitter", with(custom, {{"grippertransparentcolor", "16711935"}})},
        {"trackbar", with(custom, {{"buttontransparentcolor", "16711935"}})},
        {"label", font12},
        {"stdlabel", with(control, {{"fontname", "Arial"}, {"fontheight", "12"}, {"activefontcolor", "16711680"}})},
        {"bitlabel", custom},
        {"frameregulator", with(frames, {{"kind", "rkround"}})},
        {"framegauge", frames},
        {"animate", frames},
        {"updown", custom},
        {"switch", frames},
        {"grid", with(control, {{"bgpictureindex", "-1"}, {"fontname", "Arial"}, {"fontheight", "14"},
                                {"fixedfontname", "Arial"}, {"fixedfontheight", "14"}})},
        {"tab", with(control, {{"bgpictureindex", "-1"}, {"stretchtype", "stfull"}, {"fontname", "Arial"},
                               {"fontheight", "14"}, {"buttontransparentcolor", "16711935"}})},
        {"mainmenubar", control},
        {"controlbar", with(custom, {{"bgpictureindex", "-1"}})},
        {"memo", font12},
        {"edit", font12},
        {"checklistbox", listbox},
        {"listbox", listbox},
        {"combobox", with(custom, {{"fontname", "Arial"}, {"fontheight", "14"}})},
        {"scrollbar", with(custom, {{"thumbtransparentcolor", "16711935"}, {"glyphtransparentcolor", "16711935"}})},
        {"spinedit", font12},
        {"scrollbox", with(custom, {{"bgpictureindex", "-1"}})},
        {"treeview", native},
        {"listview", native},
        {"richedit", native},
    };
    const std::map<std::string, Keys> objects{
        {"menuitem", object},
        {"mainmenubaritem", object},
        {"mainmenuitem", object},
        {"stdbutton", frameButton},
        {"mainmenubarbutton", frameButton},
        {"button", with(object, {{"groupindex", "-1"}, {"alphamaskpictureindex", "-1"},
                                 {"alphamaskactivepictureindex", "-1"}, {"alphamaskinactivepictureindex", "-1"}})},
        {"caption", with(object, {{"alignment", "taleftjustify"}, {"quickbuttonalphamaskpictureindex", "-1"}})},
        {"trackbar", object},
        {"gauge", with(object, {{"kind", "gkhorizontal"}})},
        {"framegauge", with(object, {{"framesplacement", "fphorizontal"}})},
        {"frameregulator", with(object, {{"framesplacement", "fphorizontal"}, {"kind", "rkround"}})},
        {"label", with(object, {{"alignment", "taleftjustify"}})},
        {"bitlabel", with(object, {{"transparentcolor", "16711935"}})},
        {"switch", object},
        {"animate", with(object, {{"command", "cmclose"}})},
        {"userobject", {{"cursorindex", "-1"}}},
    };
    // Saves a piece that was given no input text and keeps only the telling values. A key saved as
    // 0 and a key not saved at all look the same here, so this test does not prove that zero
    // fields are written; the round trips cover the keys themselves.
    auto started = [](const MakeIO& make) {
        Keys keys;
        for (const auto& kv : SavedKeys(make))
            if (kv.Value != "0" && kv.Value != "0,0" && kv.Value != "0,0,0,0" && !kv.Value.empty())
                keys[kv.Key] = kv.Value;
        return keys;
    };
    // The size check finds table entries that no longer belong to a kind. The opposite case, a
    // kind without an entry, makes at() throw in the loop and fails the test.
    ASSERT_EQ(controls.size(), SkinControlKinds().size());
    for (const auto& kind : SkinControlKinds())
        EXPECT_EQ(started([kind] { return ControlIO(kind); }), controls.at(kind)) << "control piece " << kind;
    ASSERT_EQ(objects.size(), SkinObjectKinds().size());
    for (const auto& kind : SkinObjectKinds())
        EXPECT_EQ(started([kind] { return ObjectIO(kind); }), objects.at(kind)) << "frame object " << kind;
    // The three window classes start with different sets: the hint window has font keys but no
    // cursorindex among them, and the layer frame has no stretchtype but two alpha values of 255.
    EXPECT_EQ(started([] { return WindowIO<TspDataSkinPopupWindow>("POPUPWINDOW"); }),
              (Keys{{"windowpictureindex", "-1"}, {"maskpictureindex", "-1"}, {"cursorindex", "-1"},
                    {"stretchtype", "stfull"}}));
    EXPECT_EQ(started([] { return WindowIO<TspDataSkinHintWindow>("HINTWINDOW"); }),
              (Keys{{"windowpictureindex", "-1"}, {"maskpictureindex", "-1"}, {"fontname", "Arial"},
                    {"fontheight", "12"}, {"stretchtype", "stfull"}}));
    EXPECT_EQ(started([] { return WindowIO<TspDataSkinLayerFrame>("LAYERFRAME"); }),
              (Keys{{"pictureindex", "-1"}, {"maskpictureindex", "-1"}, {"inactivepictureindex", "-1"},
                    {"inactivemaskpictureindex", "-1"}, {"alphablendvalue", "255"},
                    {"inactivealphablendvalue", "255"}, {"blurmaskpictureindex", "-1"}}));
    // An empty set means that a new colour object saves nothing but zero or empty values. The
    // system colours appear only after SetColorsToDefault, which WindowDataDefaults calls
    // explicitly.
    EXPECT_EQ(started([] { return WindowIO<TspSkinColors>("SKINCOLORS"); }), Keys{});

    // The loads of a section without those keys still give the table defaults.
    auto ini = IniFromText("[p]\n");
    TspDataSkinButtonControl pushButton("p");
    EXPECT_EQ(pushButton.AnimateInterval, 0);
    pushButton.LoadFromFile(*ini);
    EXPECT_EQ(pushButton.AnimateInterval, 25);
    TspDataSkinControlBar bar("p");
    EXPECT_EQ(bar.ItemOffset1, 0);
    EXPECT_EQ(bar.ItemOffset2, 0);
    // The load assigns fields even when their keys are absent, so the two offsets go from 0 to 3.
    // Loading an empty section is therefore not the same as leaving a new piece alone.
    bar.LoadFromFile(*ini);
    EXPECT_EQ(bar.ItemOffset1, 3);
    EXPECT_EQ(bar.ItemOffset2, 3);
}

// The writing order of the classes whose file order differs from their
// reading order.
TEST(SkinModelPieces, WritingOrders)
{
    struct Case {
        MakeIO Make;
        std::vector<std::string> Before;  // each key is written before the next
    };
    // A class appears twice where two separate runs of keys are checked. Joining them into one
    // list would also demand that the second run follow the first directly.
    const Case cases[] = {
        {[] { return ControlIO("button"); }, {"downfontcolor", "disabledfontcolor"}},
        {[] { return ControlIO("button"); },
         {"glowlayeroffsetleft", "glowlayeroffsetright", "glowlayeroffsettop", "glowlayeroffsetbottom"}},
        {[] { return ControlIO("edit"); }, {"activefontcolor", "disabledfontcolor"}},
        {[] { return ControlIO("checklistbox"); }, {"itemcheckrect", "uncheckimagerect", "checkimagerect"}},
        {[] { return ControlIO("combobox"); }, {"unenabledbuttonrect", "listboxname", "itemstretcheffect"}},
        {[] { return ControlIO("controlbar"); }, {"itemoffset1", "itemoffset2", "itemstretcheffect"}},
        {[] { return ControlIO("panel"); }, {"pictureindex", "maskpictureindex", "cursorindex", "skinrect",
                                             "lefttoppoint"}},
        {[] { return ControlIO("panel"); }, {"clientrect", "stretcheffect", "leftstretch"}},
        {[] { return ObjectIO("caption"); },
         {"light", "lightcolor", "activelightcolor", "shadow", "shadowcolor", "activeshadowcolor"}},
        {[] { return WindowIO<TspDataSkinPopupWindow>("POPUPWINDOW"); }, {"itemsrect", "cursorindex"}},
    };
    for (const auto& c : cases) {
        std::vector<KeyValue> keys = SavedKeys(c.Make);
        std::vector<std::size_t> at;
        for (const auto& key : c.Before) {
            // Finds each key's position in the saved section. The assertion after it stops the
            // test on a missing key, before the end position could be stored as if it were a real
            // one.
            auto it = std::find_if(keys.begin(), keys.end(), [&](const KeyValue& kv) { return kv.Key == key; });
            ASSERT_NE(it, keys.end()) << key;
            at.push_back(it - keys.begin());
        }
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << c.Before.front();
        // Requires more than the order: each key must come directly after the one before it.
        // Positions 7, 8, 9 pass, while 7, 9, 10 are sorted but fail here, so a new key written in
        // the middle of a listed run breaks the test.
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i], at[i - 1] + 1) << c.Before[i];
    }
}

// Load defaults that differ from the values a new piece is created with, and
// the corrections the classes make while loading.
TEST(SkinModelPieces, LoadRules)
{
    // The piece name and the section header must both be p, because a piece loads from the section
    // that carries its name. With another header the load would see only missing keys and return
    // defaults.
    auto load = [](const std::string& kind, const std::string& keys) {
        std::shared_ptr<TspDataSkinControl> piece(CreateSkinControl(kind, "p"));
        auto ini = IniFromText("[p]\n" + keys);
        piece->LoadFromFile(*ini);
        return piece;
    };
    // The second argument is a null pointer that only carries the wanted type. The result shares
    // ownership with the loaded piece and is null if the kind created some other class, so each
    // kind word must be paired with a matching type.
    auto as = [](std::shared_ptr<TspDataSkinControl> piece, auto* typeTag) {
        return std::dynamic_pointer_cast<std::remove_pointer_t<decltype(typeTag)>>(piece);
    };

    auto empty = load("button", "");
    auto button = as(empty, (TspDataSkinButtonControl*)nullptr);
    EXPECT_EQ(button->PictureIndex, -1);
    EXPECT_EQ(button->MaskPictureIndex, -1);
    EXPECT_EQ(button->CursorIndex, -1);
    EXPECT_EQ(button->SkinRect, TRect());
    EXPECT_EQ(button->FontName, "Arial");
    EXPECT_EQ(button->FontHeight, 14);  // created with 12
    EXPECT_EQ(button->AnimateInterval, 25);
    EXPECT_EQ(button->GlowLayerAlphaBlendValue, 255);
    EXPECT_EQ(button->GlowLayerPictureIndex, -1);

    // These colours have two starting values: 0xFFFFFF in a new tree view, but 0 once a section
    // without the key is loaded. The panel's gripper colour goes from 0xFF00FF to 0 in the same
    // way.
    EXPECT_EQ(as(load("treeview", ""), (TspDataSkinTreeView*)nullptr)->BGColor, 0);
    EXPECT_EQ(TspDataSkinTreeView("t").BGColor, 0xFFFFFF);
    EXPECT_EQ(as(load("panel", ""), (TspDataSkinPanelControl*)nullptr)->GripperTransparentColor, 0);
    EXPECT_EQ(TspDataSkinPanelControl("p").GripperTransparentColor, 0xFF00FF);
    EXPECT_EQ(as(load("scrollbar", ""), (TspDataSkinScrollBarControl*)nullptr)->ThumbTransparentColor, 0);
    // Here the load default equals the created value: 0xFF0000 is the 16711680 listed for stdlabel
    // in the constructor table.
    EXPECT_EQ(as(load("stdlabel", ""), (TspDataSkinStdLabelControl*)nullptr)->ActiveFontColor, 0xFF0000);

    // The frame count of -3 is raised to 1. The placement word is matched by case, so FPHORIZONTAL
    // counts as an unknown word and gives fpVertical, although a missing key would give
    // fpHorizontal.
    auto frame = as(load("animate", "framescount=-3\nframesplacement=FPHORIZONTAL\n"), (TspDataSkinFrameControl*)nullptr);
    EXPECT_EQ(frame->FramesCount, 1);
    EXPECT_EQ(frame->FramesPlacement, fpVertical);

    // The value x given for bothscrollbarname does not reach the field, which ends up as
    // bothhscrollbar. The other two names come from load defaults, since a new list box starts
    // with an empty VScrollBarName.
    auto list = as(load("listbox", "bothscrollbarname=x\n"), (TspDataSkinListBox*)nullptr);
    EXPECT_EQ(list->VScrollBarName, "vscrollbar");
    EXPECT_EQ(list->HScrollBarName, "hscrollbar");
    EXPECT_EQ(list->BothScrollBarName, "bothhscrollbar");
    EXPECT_EQ(TspDataSkinListBox("l").VScrollBarName, "");
    EXPECT_EQ(as(load("combobox", ""), (TspDataSkinComboBox*)nullptr)->ListBoxName, "");
    EXPECT_EQ(as(load("edit", ""), (TspDataSkinEditControl*)nullptr)->FontHeight, 14);

    auto bar = as(load("controlbar", ""), (TspDataSkinControlBar*)nullptr);
    EXPECT_EQ(bar->ItemOffset1, 3);
    EXPECT_EQ(bar->ItemOffset2, 3);
    EXPECT_EQ(bar->BGPictureIndex, -1);

    // An up-down control skips lefttoppoint and clientrect even when the section has them, so both
    // fields stay at zero, but it does take leftstretch and stretchtype.
    auto updown = as(load("updown", "lefttoppoint=3,3\nclientrect=1,2,3,4\nleftstretch=1\nstretchtype=stvert\n"),
                      (TspDataSkinUpDownControl*)nullptr);
    EXPECT_EQ(updown->LTPoint, TPoint(0, 0));
    EXPECT_EQ(updown->ClRect, TRect());
    EXPECT_TRUE(updown->LeftStretch);
    EXPECT_EQ(updown->StretchType, spstVert);

    // Loading an active rectangle does not fill the track button rectangle, which stays empty when
    // its own key is missing.
    auto menu = as(load("menubutton", "activeskinrect=1,2,3,4\n"), (TspDataSkinMenuButtonControl*)nullptr);
    EXPECT_EQ(menu->ActiveSkinRect, TRect(1, 2, 3, 4));
    EXPECT_EQ(menu->TrackButtonRect, TRect());
}

// The load adds to Symbols without clearing it, so two loads of a two-line section leave four
// lines. Code that reloads a label must expect the earlier lines to remain.
TEST(SkinModelPieces, BitmapFontLinesAppendOnEveryLoad)
{
    auto ini = IniFromText("[b]\nsymbolslinecount=2\nsymbolsline0=0123456789\nsymbolsline1=ABC\n");
    TspDataSkinBitLabelControl label("b");
    label.LoadFromFile(*ini);
    // Stops the test before the indexing below if lines are missing. Lines and characters both
    // count from 0, so character 7 of 0123456789 is '7' and character 1 of ABC is 'B'.
    ASSERT_EQ(label.Symbols->Count(), 2);
    EXPECT_EQ((*label.Symbols)[0][7], '7');
    EXPECT_EQ((*label.Symbols)[1][1], 'B');
    label.LoadFromFile(*ini);
    EXPECT_EQ(label.Symbols->Count(), 4);
}

TEST(SkinModelPieces, ObjectLoadRules)
{
    auto load = [](const std::string& kind, const std::string& keys) {
        auto object = CreateSkinObject(kind, "o");
        auto ini = IniFromText("[o]\n" + keys);
        object->LoadFromFile(*ini);
        return object;
    };
    struct HintCase {
        const char* Keys;
        const char* RestoreHint;
    };
    // Restore is filled in only when the section gives no restorehint, the command is maximize,
    // minimize or roll up, and the hint is the matching English text in exact case. Hence maximize
    // in lower case and a close command with the hint Maximize both leave the field empty, while
    // an explicit Back is kept.
    const HintCase hints[] = {
        {"command=cmmaximize\nhint=Maximize\n", "Restore"},
        {"command=cmmaximize\nhint=maximize\n", ""},
        {"command=cmminimize\nhint=Minimize\n", "Restore"},
        {"command=cmrollup\nhint=Roll Up\n", "Restore"},
        {"command=cmrollup\nhint=RollUp\n", "Restore"},
        {"command=cmclose\nhint=Maximize\n", ""},
        {"command=cmmaximize\nhint=Maximize\nrestorehint=Back\n", "Back"},
    };
    // Standard buttons and animations must follow the same hint rule, so each row is run through
    // both classes.
    for (const auto& h : hints) {
        auto object = load("stdbutton", h.Keys);
        EXPECT_EQ(dynamic_cast<TspDataSkinStdButton&>(*object).RestoreHint, h.RestoreHint) << h.Keys;
        auto animate = load("animate", h.Keys);
        EXPECT_EQ(dynamic_cast<TspDataSkinAnimate&>(*animate).RestoreHint, h.RestoreHint) << h.Keys;
    }
    // An unknown command word and a missing command differ: cmbogus falls through to
    // cmMinimizeToTray, while no key at all gives cmDefault.
    EXPECT_EQ(dynamic_cast<TspDataSkinStdButton&>(*load("stdbutton", "command=cmbogus\n")).Command, cmMinimizeToTray);
    EXPECT_EQ(dynamic_cast<TspDataSkinStdButton&>(*load("stdbutton", "")).Command, cmDefault);

    // These three kinds turn morphing off even when the section asks for it. The button below
    // shows that the key itself works for other kinds.
    for (const char* kind : {"bitlabel", "animate", "trackbar"})
        EXPECT_FALSE(load(kind, "morphing=1\n")->Morphing) << kind;
    EXPECT_TRUE(load("button", "morphing=1\n")->Morphing);
    EXPECT_EQ(dynamic_cast<TspDataSkinBitLabel&>(*load("bitlabel", "")).TransparentColor, 0xFF00FF);

    // A user object ignores the hint but reads rollup and skinrect. Saving replaces the whole
    // section, so stale disappears and exactly three keys remain, with cursorindex written even at
    // its default of -1.
    auto user = load("userobject", "hint=Hello\nrollup=1\nskinrect=1,2,3,4\n");
    EXPECT_EQ(user->Hint, "");
    EXPECT_TRUE(user->RollUp);
    auto out = IniFromText("[o]\nstale=1\n");
    user->SaveToFile(*out);
    EXPECT_EQ(SectionText(*out, "o"), "rollup=1\nskinrect=1,2,3,4\ncursorindex=-1\n");

    const auto label = load("label", "FontName=Tahoma\n");
    ASSERT_TRUE(dynamic_cast<TspDataSkinLabel*>(label.get()));

    // The active colour is read from the misspelled key reflactionactivecolor, so that spelling
    // must be kept for files to load. The key reflectioncolor is not picked up, and its field
    // stays 0 despite the 255 given.
    auto caption = load("caption", "reflectioncolor=255\nreflactionactivecolor=7\n");
    auto& c = dynamic_cast<TspDataSkinCaption&>(*caption);
    EXPECT_EQ(c.ReflectionColor, 0);
    EXPECT_EQ(c.ReflectionActiveColor, 7);
    EXPECT_EQ(c.GlowSize, 3);
    EXPECT_EQ(c.AnimateInterval, 25);
    EXPECT_EQ(c.QuickButtonAlphaMaskPictureIndex, -1);

    auto item = load("mainmenuitem", "unenabledfontcolor=99\n");
    EXPECT_EQ(dynamic_cast<TspDataSkinMainMenuItem&>(*item).UnEnabledFontColor, 99);

    // An active rectangle falls back to the normal one when it is missing or unusable. The check
    // mark has no active rectangle and takes 1,2,3,4; the radio mark's 9,9,3,20 has its right edge
    // 3 left of 9 and gives way to 5,6,7,8; the arrow's 3,3,9,9 is valid and stays.
    auto menu = load("menuitem", "checkimagerect=1,2,3,4\nradioimagerect=5,6,7,8\nactiveradioimagerect=9,9,3,20\n"
                                 "arrowimagerect=1,1,2,2\nactivearrowimagerect=3,3,9,9\n");
    auto& m = dynamic_cast<TspDataSkinMenuItem&>(*menu);
    EXPECT_EQ(m.ActiveCheckImageRect, TRect(1, 2, 3, 4));
    EXPECT_EQ(m.ActiveRadioImageRect, TRect(5, 6, 7, 8));  // right edge left of the left one
    EXPECT_EQ(m.ActiveArrowImageRect, TRect(3, 3, 9, 9));
}

// Key names are found in any letter case, unlike the enumeration words stored as values, where the
// case matters.
TEST(SkinModelPieces, LabelObjectReadsTheFontNameInAnyCase)
{
    for (const char* key : {"fontName", "fontname", "FONTNAME"}) {
        auto ini = IniFromText(std::string("[o]\n") + key + "=Tahoma\n");
        TspDataSkinLabel label("o");
        label.LoadFromFile(*ini);
        EXPECT_EQ(label.FontName, "Tahoma") << key;
    }
}

TEST(SkinModelPieces, BadRectangleStopsTheLoadWhereItStands)
{
    // The rectangle has only three numbers, so its conversion raises an error. The load does not
    // roll back: pictureindex was already read and keeps 4, while the point and the font height
    // still hold their created values.
    auto ini = IniFromText("[p]\npictureindex=4\nskinrect=1,2,3\nlefttoppoint=5,5\n");
    TspDataSkinButtonControl piece("p");
    EXPECT_THROW(piece.LoadFromFile(*ini), EConvertError);
    EXPECT_EQ(piece.PictureIndex, 4);
    EXPECT_EQ(piece.LTPoint, TPoint(0, 0));
    EXPECT_EQ(piece.FontHeight, 12);  // not reached: the created value stays
}

TEST(SkinModelPieces, SaveErasesTheSectionFirst)
{
    auto ini = IniFromText("[p]\nold=1\nfontname=x\n");
    TspDataSkinMainMenuBar bar("p");
    bar.SaveToFile(*ini);
    EXPECT_FALSE(ini->ValueExists("p", "old"));
    TspDataSkinMainMenuBar back("p");
    // The field is preset so that the check can tell a load that assigns the empty text from one
    // that leaves the field alone.
    back.CloseButton = "x";
    back.LoadFromFile(*ini);
    EXPECT_EQ(back.CloseButton, "");
}

TEST(SkinModelPieces, WindowDataDefaults)
{
    // The file has no layer or hint section at all, so those loads run purely on defaults. The
    // values 3 and 1 set beforehand must be overwritten with -1 and 255.
    auto ini = IniFromText("[SKINCOLORS]\nother=5\n");
    TspDataSkinLayerFrame layer;
    layer.PictureIndex = 3;
    layer.AlphaBlendValue = 1;
    layer.LoadFromFile(*ini);
    EXPECT_EQ(layer.PictureIndex, -1);
    EXPECT_EQ(layer.AlphaBlendValue, 255);
    EXPECT_EQ(layer.InActiveAlphaBlendValue, 255);
    TspDataSkinHintWindow hint;
    EXPECT_EQ(hint.FontHeight, 12);
    hint.LoadFromFile(*ini);
    EXPECT_EQ(hint.FontHeight, 14);
    TspSkinColors colors;
    colors.SetColorsToDefault();
    // The default is a system colour reference, 0xFF000000 combined with the button face index 15,
    // not an RGB value. Loading a section without the key replaces it with 0, so defaults set
    // before a load do not survive it.
    EXPECT_EQ(colors.cBtnFace, static_cast<TColor>(0xFF00000F));
    colors.LoadFromFile(*ini);
    EXPECT_EQ(colors.cBtnFace, 0);
    EXPECT_EQ(colors.c3DDkShadow, 0);
    // Unlike the pieces, the colours do not erase their section when saving, so the foreign key
    // other keeps its 5.
    colors.SaveToFile(*ini);
    EXPECT_EQ(ini->ReadString("SKINCOLORS", "other", ""), "5");
}

}  // namespace
