// The generated skin "skin-new" (written into the build tree by the build):
// it loads, holds every piece the controls look up by default, and survives
// a store and reload unchanged.
#include "skin/core/SkinBarPieces.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinData.h"
#include "skin/core/SkinEditPieces.h"
#include "skin/core/SkinObjects.h"
#include "skin/core/SkinPieceKinds.h"
#include "skin/core/SkinTextObjects.h"
#include "skin/core/SkinWindowData.h"

#include "platform/gui/Graphics.h"

#include "platform/rtl/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>
#include <string>

namespace {

// Checks the skin that the build generates, both as a loaded TspSkinData and as files on disk.
// Tests that load it look up pieces, compare a stored copy, sample a button's pixels and hold
// rectangles against the pictures they are read from. For that last check a piece's kind picks a
// row of KindTable, which casts the piece and lists its rectangles in a TPieceRects. Other tests
// run the generator itself, so the build must have made both the skin and the tool before any of
// this can pass.
std::string SkinNewIni()
{
    // The skin folder lies beside the test's temporary folder, hence the step up. Without the
    // variable the path is relative, so the tests must then be started from the folder that holds
    // build.
    const char* tmp = std::getenv("TARNELLO_TEST_TMP");
    return std::string(tmp ? tmp : "build/test/test-tmp") + "/../skin-new/skin.ini";
}

TEST(Skingen, SkinNewHoldsEveryDefaultPiece)
{
    const std::string ini = SkinNewIni();
    // Stops here and prints the path when the skin was not built, instead of failing on each piece
    // below.
    ASSERT_TRUE(FileExists(ini)) << ini << " is made by the build";
    TspSkinData skin(nullptr);
    skin.BuildMode = true;
    ASSERT_TRUE(skin.LoadFromFile(ini)) << skin.LastError();
    EXPECT_FALSE(skin.Empty);
    EXPECT_EQ(skin.SkinName, "skin-new");
    // Names of control pieces, which live in CtrlList. GetControlIndex gives a negative number for
    // a name the skin lacks, and the name is printed with the failure.
    const char* names[] = {"button", "checkbox", "radiobox", "vscrollbar", "hscrollbar", "bothhscrollbar", "edit",
                           "buttonedit", "memo", "listbox", "combobox", "spinedit", "hupdown", "vupdown", "trackbar",
                           "htrackbar", "gauge", "vgauge", "hsplitter", "vsplitter", "toolbutton", "resizetoolbutton",
                           "toolmenubutton", "toolpanel", "panel", "expanel", "label", "stdlabel", "bevel",
                           "mainmenubar", "tab", "grid", "treeview", "listview", "lvheader", "resizebutton",
                           "bigtoolbutton", "groupbox", "statusbar"};
    for (const char* n : names)
        EXPECT_GE(skin.GetControlIndex(n), 0) << n;
    // Menu items are frame objects in ObjectList, not control pieces, so they are found with
    // GetIndex.
    EXPECT_GE(skin.GetIndex("menuitem"), 0);
    // pieces, popup menus, hints, the layered border of active and inactive
    // forms with its alpha mask, the push buttons' glow and its mask, the
    // close button's glow and its mask, and the alpha masks a full border
    // draws the caption buttons (three look sizes) and quick buttons with
    ASSERT_EQ(skin.FActivePictures.size(), 14u);
    // Picture 0 holds the pieces. The popup window and the hint come next, as the two index checks
    // below fix, so the order of the pictures matters as well as their number.
    EXPECT_GT(skin.FActivePictures[0]->Width(), 100);
    EXPECT_EQ(skin.PopupWindow->WindowPictureIndex, 1);
    EXPECT_EQ(skin.HintWindow->WindowPictureIndex, 2);
    EXPECT_FALSE(skin.FPicture->Empty());  // the form frame
    EXPECT_GE(skin.GetIndex("closebutton"), 0);
    EXPECT_GE(skin.GetIndex("caption"), 0);
    // Each caption button's masks match its look's size; the quick buttons
    // have theirs.
    for (const char* n : {"closebutton", "maxbutton", "sysmenubutton"}) {
        SCOPED_TRACE(n);
        // The cast gives null when the object under this name is of another class, and the next
        // line then ends the test before any field is read.
        auto* b = dynamic_cast<TspDataSkinStdButton*>(skin.ObjectList[static_cast<std::size_t>(skin.GetIndex(n))].get());
        ASSERT_NE(b, nullptr);
        ASSERT_GE(b->AlphaMaskPictureIndex, 0);
        // One mask serves the normal, active and inactive looks, so the three indices must be
        // equal.
        EXPECT_EQ(b->AlphaMaskActivePictureIndex, b->AlphaMaskPictureIndex);
        EXPECT_EQ(b->AlphaMaskInActivePictureIndex, b->AlphaMaskPictureIndex);
        const TBitmap* m = skin.FActivePictures[static_cast<std::size_t>(b->AlphaMaskPictureIndex)].get();
        EXPECT_EQ(m->Width(), b->SkinRect.Width());
        EXPECT_EQ(m->Height(), b->SkinRect.Height());
    }
    auto* cap = dynamic_cast<TspDataSkinCaption*>(skin.ObjectList[static_cast<std::size_t>(skin.GetIndex("caption"))].get());
    ASSERT_NE(cap, nullptr);
    EXPECT_GE(cap->QuickButtonAlphaMaskPictureIndex, 0);
    EXPECT_NE(skin.SkinColors()->cHighLight, skin.SkinColors()->cBtnFace);
}

// Loads the skin, stores it into an empty folder and loads that copy into a second TspSkinData.
// Pieces are compared by position, so their order in CtrlList must survive along with their names
// and rectangles.
TEST(Skingen, StoreAndReloadKeepTheSkin)
{
    TspSkinData skin(nullptr);
    skin.BuildMode = true;
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    tarnello::test::TempDir dir;
    skin.StoreToDisk(dir.file("skin.ini"));
    TspSkinData again(nullptr);
    again.BuildMode = true;
    ASSERT_TRUE(again.LoadFromFile(dir.file("skin.ini"))) << again.LastError();
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ(again.CtrlList.size(), skin.CtrlList.size());
    for (std::size_t i = 0; i < skin.CtrlList.size(); ++i) {
        EXPECT_EQ(again.CtrlList[i]->IDName, skin.CtrlList[i]->IDName);
        EXPECT_EQ(again.CtrlList[i]->SkinRect, skin.CtrlList[i]->SkinRect);
    }
    TBitmap& a = *skin.FActivePictures[0];
    TBitmap& b = *again.FActivePictures[0];
    // The sizes must agree first: the loop below reads b within a's bounds.
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    // Samples every fifth column of every seventh row, about one pixel in 35, which keeps the slow
    // pixel reads few while still covering the whole picture.
    for (int y = 0; y < a.Height(); y += 7)
        for (int x = 0; x < a.Width(); x += 5)
            ASSERT_EQ(a.Canvas()->Pixels(x, y), b.Canvas()->Pixels(x, y)) << x << "," << y;
    // The store must write the pictures as well as the ini file, or the folder could not be loaded
    // by itself.
    EXPECT_TRUE(FileExists(dir.file("pieces.bmp")));
}

// Compares blue values only. The middle of the top edge stands for the outline, the centre for the
// face, the top-left pixel for the corner, and the skin's button face colour for what lies
// outside.
TEST(Skingen, ButtonPictureHasAFaceAndRoundedCorners)
{
    TspSkinData skin(nullptr);
    skin.BuildMode = true;
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    TCanvas* picture = skin.FActivePictures.at(0)->Canvas();
    // A missing piece gives a negative index, which becomes a huge number as size_t, so at()
    // throws instead of reading outside the list.
    const TRect r = skin.CtrlList.at(static_cast<std::size_t>(skin.GetControlIndex("button")))->SkinRect;
    auto blue = [&](int x, int y) { return static_cast<int>(GetBValue(static_cast<COLORREF>(picture->Pixels(x, y)))); };
    // The button stands on the window face.
    const int outside = GetBValue(static_cast<COLORREF>(skin.SkinColors()->cBtnFace));
    // Taken halfway along the edge, away from the corners, where rounding cannot change the
    // outline's colour.
    const int outline = blue((r.left + r.right) / 2, r.top);
    // The face inside is set off from the outline.
    EXPECT_NE(blue((r.left + r.right) / 2, (r.top + r.bottom) / 2), outline);
    // The outline's corner is rounded off: nearer the colour outside than
    // the outline beside it is.
    EXPECT_LT(std::abs(blue(r.left, r.top) - outside), std::abs(outline - outside));
}


// The rectangles of one piece: images in the piece's picture, and places
// within the piece (relative to its top-left corner).
struct TPieceRects {
    // The two lists are held to different bounds. Picture entries must have an area and lie inside
    // the bitmap; Piece entries may be empty but must lie within the piece's own width and height.
    // A rectangle put in the wrong list is measured from the wrong origin. The names only label
    // failures.
    std::vector<std::pair<std::string, TRect>> Picture, Piece;
    void InPicture(const char* name, const TRect& r) { Picture.emplace_back(name, r); }
    void InPiece(const char* name, const TRect& r) { Piece.emplace_back(name, r); }
};

// Inverted rectangles count as empty too, so a negative width or height does not pass for an
// image.
bool IsEmpty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// right and bottom lie one past the last pixel, so they may equal w and h: (0, 0, 16, 8) just fits
// a 16 x 8 picture.
bool Inside(const TRect& r, int w, int h) { return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h; }

// Adds what the resizable pieces share: the client rectangle and the four corner points that part
// the fixed corners from the sides.
void NineSliceRects(TspDataSkinCustomControl& c, TPieceRects& out)
{
    out.InPiece("clientrect", c.ClRect);
    // A point goes in as a rectangle without size. Inside then accepts it from 0 up to and
    // including the piece's width and height, and the list for places does not ask for an area.
    for (const TPoint& p : {c.LTPoint, c.RTPoint, c.LBPoint, c.RBPoint})
        out.InPiece("corner point", TRect(p.x, p.y, p.x, p.y));
}

// Casts a piece to the class its row expects. On a mismatch it throws with the piece's name, which
// fails the running test before the row can read fields of the wrong class.
template <class T>
T& As(TspDataSkinControl& c)
{
    T* t = dynamic_cast<T*>(&c);
    if (!t)
        throw std::runtime_error(c.IDName + " is not of its kind's class");
    return *t;
}

// Every control piece kind the skin model knows, with the rectangles its
// controls read; a kind missing here fails the test below.
const std::map<std::string, std::function<void(TspDataSkinControl&, TPieceRects&)>>& KindTable()
{
    // Built on the first call and kept. The test compares an iterator from one call with end()
    // from another, which is valid only because both calls return this same map.
    static const std::map<std::string, std::function<void(TspDataSkinControl&, TPieceRects&)>> table = {
        {"button",
         [](TspDataSkinControl& c, TPieceRects& o) {
             // Each row casts first and then sorts the rectangles by origin: images elsewhere in
             // the picture through InPicture, places on the piece itself through InPiece.
             auto& p = As<TspDataSkinButtonControl>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect), o.InPicture("downskinrect", p.DownSkinRect);
             o.InPicture("disabledskinrect", p.DisabledSkinRect), o.InPicture("focusedskinrect", p.FocusedSkinRect);
         }},
        {"menubutton",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinMenuButtonControl>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect), o.InPicture("downskinrect", p.DownSkinRect);
             // The marker is an image to copy, while the track button is a part of the button's
             // own surface, so they go into different lists.
             o.InPicture("menumarkerrect", p.MenuMarkerRect), o.InPiece("trackbuttonrect", p.TrackButtonRect);
         }},
        {"checkradio",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinCheckRadioControl>(c);
             NineSliceRects(p, o);
             // CheckImageArea is the place on the piece where a mark goes; the check image
             // rectangles below are the marks themselves, one for each state.
             o.InPiece("checkimagearea", p.CheckImageArea), o.InPiece("textarea", p.TextArea);
             o.InPicture("activeskinrect", p.ActiveSkinRect);
             o.InPicture("checkimagerect", p.CheckImageRect), o.InPicture("uncheckimagerect", p.UnCheckImageRect);
             o.InPicture("activecheckimagerect", p.ActiveCheckImageRect);
             o.InPicture("activeuncheckimagerect", p.ActiveUnCheckImageRect);
             o.InPicture("unenabledcheckimagerect", p.UnEnabledCheckImageRect);
             o.InPicture("unenableduncheckimagerect", p.UnEnabledUnCheckImageRect);
             o.InPicture("grayedcheckimagerect", p.GrayedCheckImageRect);
             o.InPicture("activegrayedcheckimagerect", p.ActiveGrayedCheckImageRect);
         }},
        {"panel",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinPanelControl>(c);
             NineSliceRects(p, o);
             // A panel may come without a caption or a gripper. An empty image fails the test, so
             // an absent gripper must not be listed at all.
             if (!IsEmpty(p.CaptionRect))
                 o.InPiece("captionrect", p.CaptionRect);
             if (!IsEmpty(p.GripperRect))
                 o.InPicture("gripperrect", p.GripperRect);
         }},
        {"expanel",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinExPanelControl>(c);
             NineSliceRects(p, o);
             o.InPiece("captionrect", p.CaptionRect);
             // Nothing is optional here, unlike the plain panel: a skin that leaves out one of the
             // roll, restore or close images fails.
             o.InPicture("rollhskinrect", p.RollHSkinRect), o.InPicture("rollvskinrect", p.RollVSkinRect);
             o.InPicture("closebuttonrect", p.CloseButtonRect), o.InPicture("closebuttonactiverect", p.CloseButtonActiveRect);
             o.InPicture("hrollbuttonrect", p.HRollButtonRect), o.InPicture("hrestorebuttonrect", p.HRestoreButtonRect);
             o.InPicture("vrollbuttonrect", p.VRollButtonRect), o.InPicture("vrestorebuttonrect", p.VRestoreButtonRect);
         }},
        {"scrollbox", [](TspDataSkinControl& c, TPieceRects& o) { NineSliceRects(As<TspDataSkinScrollBoxControl>(c), o); }},
        {"splitter",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinSplitterControl>(c);
             NineSliceRects(p, o);
             // A splitter must have its gripper, so there is no check for an empty one as in the
             // panel's row.
             o.InPicture("gripperrect", p.GripperRect);
         }},
        {"label", [](TspDataSkinControl& c, TPieceRects& o) { NineSliceRects(As<TspDataSkinLabelControl>(c), o); }},
        {"bitlabel",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinBitLabelControl>(c);
             o.InPiece("skintextrect", p.SkinTextRect);
             // The symbol cells lie below the display.
             const int rows = p.Symbols->Count(), cols = rows ? static_cast<int>(p.Symbols->Strings(0).size()) : 0;
             // One rectangle covers the whole block of cells, taking the first string's length as
             // the number of columns. 3 strings of 10 symbols, each 8 x 12, reach 80 to the right
             // and 36 down from the display's bottom-left corner. With no symbols the rectangle is
             // empty and the test fails.
             o.InPicture("symbol cells", TRect(p.SkinRect.left, p.SkinRect.bottom, p.SkinRect.left + cols * p.SymbolWidth,
                                               p.SkinRect.bottom + rows * p.SymbolHeight));
         }},
        {"stdlabel", [](TspDataSkinControl&, TPieceRects&) {}},
        {"bevel", [](TspDataSkinControl&, TPieceRects&) {}},
        {"slider",
         [](TspDataSkinControl& c, TPieceRects& o) {
             // Only images are listed for a slider: a ruler and a thumb for each direction, with
             // no client rectangle or corner points.
             auto& p = As<TspDataSkinSlider>(c);
             o.InPicture("hrulerrect", p.HRulerRect), o.InPicture("hthumbrect", p.HThumbRect);
             o.InPicture("vrulerrect", p.VRulerRect), o.InPicture("vthumbrect", p.VThumbRect);
         }},
        {"animate", [](TspDataSkinControl&, TPieceRects&) {}},
        {"switch", [](TspDataSkinControl&, TPieceRects&) {}},
        {"framegauge", [](TspDataSkinControl&, TPieceRects&) {}},
        {"frameregulator", [](TspDataSkinControl&, TPieceRects&) {}},
        {"updown",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinUpDownControl>(c);
             // The buttons' normal look is part of the piece, so these two are places. The active
             // and pressed looks are separate images that replace them.
             o.InPiece("upbuttonrect", p.UpButtonRect), o.InPiece("downbuttonrect", p.DownButtonRect);
             o.InPicture("activeupbuttonrect", p.ActiveUpButtonRect), o.InPicture("downupbuttonrect", p.DownUpButtonRect);
             o.InPicture("activedownbuttonrect", p.ActiveDownButtonRect);
             o.InPicture("downdownbuttonrect", p.DownDownButtonRect);
         }},
        {"edit",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinEditControl>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect);
             // An empty ButtonRect marks an edit without a button. Its button images are then not
             // listed, since empty ones would fail.
             if (!IsEmpty(p.ButtonRect)) {
                 o.InPiece("buttonrect", p.ButtonRect), o.InPicture("activebuttonrect", p.ActiveButtonRect);
                 o.InPicture("downbuttonrect", p.DownButtonRect), o.InPicture("unenabledbuttonrect", p.UnEnabledButtonRect);
             }
         }},
        {"memo",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinMemoControl>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect);
         }},
        {"spinedit",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinSpinEditControl>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect);
             // As with the updown piece, the normal buttons are places on the edit and only their
             // other looks are images.
             o.InPiece("upbuttonrect", p.UpButtonRect), o.InPiece("downbuttonrect", p.DownButtonRect);
             o.InPicture("activeupbuttonrect", p.ActiveUpButtonRect), o.InPicture("downupbuttonrect", p.DownUpButtonRect);
             o.InPicture("activedownbuttonrect", p.ActiveDownButtonRect);
             o.InPicture("downdownbuttonrect", p.DownDownButtonRect);
         }},
        {"listbox",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinListBox>(c);
             NineSliceRects(p, o);
             o.InPicture("itemrect", p.SItemRect), o.InPicture("activeitemrect", p.ActiveItemRect);
             o.InPicture("focusitemrect", p.FocusItemRect);
         }},
        {"checklistbox",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinCheckListBox>(c);
             NineSliceRects(p, o);
             o.InPicture("itemrect", p.SItemRect), o.InPicture("activeitemrect", p.ActiveItemRect);
             o.InPicture("checkimagerect", p.CheckImageRect), o.InPicture("uncheckimagerect", p.UnCheckImageRect);
         }},
        {"combobox",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinComboBox>(c);
             NineSliceRects(p, o);
             o.InPicture("activeskinrect", p.ActiveSkinRect);
             // The button images are listed without a condition, so a combo box has to bring them
             // where a plain edit need not.
             o.InPiece("buttonrect", p.ButtonRect), o.InPicture("activebuttonrect", p.ActiveButtonRect);
             o.InPicture("downbuttonrect", p.DownButtonRect), o.InPicture("unenabledbuttonrect", p.UnEnabledButtonRect);
             o.InPicture("itemrect", p.SItemRect), o.InPicture("focusitemrect", p.FocusItemRect);
         }},
        {"scrollbar",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinScrollBarControl>(c);
             NineSliceRects(p, o);
             o.InPiece("trackarea", p.TrackArea);
             o.InPiece("upbuttonrect", p.UpButtonRect), o.InPiece("downbuttonrect", p.DownButtonRect);
             o.InPicture("activeupbuttonrect", p.ActiveUpButtonRect), o.InPicture("downupbuttonrect", p.DownUpButtonRect);
             o.InPicture("activedownbuttonrect", p.ActiveDownButtonRect);
             o.InPicture("downdownbuttonrect", p.DownDownButtonRect);
             // The thumb is an image even in its normal look, unlike the two buttons, because it
             // has no fixed place on the bar: it moves within TrackArea.
             o.InPicture("thumbrect", p.ThumbRect), o.InPicture("activethumbrect", p.ActiveThumbRect);
             o.InPicture("downthumbrect", p.DownThumbRect);
         }},
        {"trackbar",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinTrackBarControl>(c);
             NineSliceRects(p, o);
             o.InPiece("trackarea", p.TrackArea), o.InPicture("activeskinrect", p.ActiveSkinRect);
             // Here ButtonRect is the image of the button that slides along TrackArea. In the edit
             // and combobox rows the same field name is a place on the piece.
             o.InPicture("buttonrect", p.ButtonRect), o.InPicture("activebuttonrect", p.ActiveButtonRect);
         }},
        {"gauge",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinGaugeControl>(c);
             NineSliceRects(p, o);
             // The area is where the progress shows on the gauge; the rectangle beside it is the
             // image it is filled with.
             o.InPiece("progressarea", p.ProgressArea), o.InPicture("progressrect", p.ProgressRect);
         }},
        {"controlbar",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinControlBar>(c);
             NineSliceRects(p, o);
             o.InPicture("itemrect", p.ItemRect), o.InPicture("hgriprect", p.HGripRect), o.InPicture("vgriprect", p.VGripRect);
         }},
        {"tab",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinTabControl>(c);
             // Added by hand instead of through NineSliceRects, which would also add corner
             // points.
             o.InPiece("clientrect", p.ClRect);
             o.InPicture("tabrect", p.TabRect), o.InPicture("activetabrect", p.ActiveTabRect);
             o.InPicture("focustabrect", p.FocusTabRect), o.InPicture("mouseintabrect", p.MouseInTabRect);
             o.InPicture("tabsbgrect", p.TabsBGRect), o.InPicture("closebuttonrect", p.CloseButtonRect);
             o.InPicture("closebuttonactiverect", p.CloseButtonActiveRect);
             o.InPicture("closebuttondownrect", p.CloseButtonDownRect);
         }},
        {"grid",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinGridControl>(c);
             o.InPicture("fixedcellrect", p.FixedCellRect), o.InPicture("selectcellrect", p.SelectCellRect);
             o.InPicture("focuscellrect", p.FocusCellRect);
         }},
        {"mainmenubar", [](TspDataSkinControl& c, TPieceRects& o) { o.InPiece("itemsrect", As<TspDataSkinMainMenuBar>(c).ItemsRect); }},
        {"treeview",
         [](TspDataSkinControl& c, TPieceRects& o) {
             auto& p = As<TspDataSkinTreeView>(c);
             o.InPicture("expandimagerect", p.ExpandImageRect), o.InPicture("noexpandimagerect", p.NoExpandImageRect);
         }},
        {"listview", [](TspDataSkinControl&, TPieceRects&) {}},
        {"richedit", [](TspDataSkinControl&, TPieceRects&) {}},
    };
    return table;
}

// Goes through the control pieces first, then the frame objects, then the windows that fill a
// whole picture. The kinds met on the way are collected, so the test fails both for a piece whose
// kind has no row in KindTable and for a kind of which the skin holds no piece.
TEST(Skingen, EveryPieceKindIsDrawnAndReadsInsideItsPicture)
{
    TspSkinData skin(nullptr);
    skin.BuildMode = true;
    ASSERT_TRUE(skin.LoadFromFile(SkinNewIni())) << skin.LastError();
    std::set<std::string> seen;
    for (auto& ctrl : skin.CtrlList) {
        TspDataSkinControl& c = *ctrl;
        const std::string kind = SkinControlKind(c);
        // Puts the piece's name and kind into every failure message of this round, as the checks
        // themselves only name a rectangle.
        SCOPED_TRACE(c.IDName + " (" + kind + ")");
        seen.insert(kind);
        // Both ends of the range are fatal checks, because the picture is then fetched with an
        // unchecked index.
        ASSERT_GE(c.PictureIndex, 0);
        ASSERT_LT(c.PictureIndex, static_cast<int>(skin.FActivePictures.size()));
        TBitmap& picture = *skin.FActivePictures[static_cast<std::size_t>(c.PictureIndex)];
        ASSERT_FALSE(picture.Empty());
        const int w = picture.Width(), h = picture.Height();
        ASSERT_FALSE(IsEmpty(c.SkinRect));
        EXPECT_TRUE(Inside(c.SkinRect, w, h));
        auto it = KindTable().find(kind);
        // Fatal, since the row is called through this iterator just below.
        ASSERT_NE(it, KindTable().end()) << "no row for this kind";
        TPieceRects rects;
        it->second(c, rects);
        for (const auto& [name, r] : rects.Picture) {
            EXPECT_FALSE(IsEmpty(r)) << name;
            EXPECT_TRUE(Inside(r, w, h)) << name;
        }
        // Places count from the piece's corner, so the piece's size is the limit and not the
        // picture's. In a piece 30 wide a right edge of 31 fails, however wide the picture is.
        for (const auto& [name, r] : rects.Piece)
            EXPECT_TRUE(Inside(r, c.SkinRect.Width(), c.SkinRect.Height())) << name;
        if (auto* sb = dynamic_cast<TspDataSkinScrollBarControl*>(&c)) {
            // The bar moves its end button with the size only when the button
            // lies past the corner point (strictly).
            const bool vertical = c.SkinRect.Height() > c.SkinRect.Width();
            // A vertical bar is measured down from its lower left corner point, a horizontal one
            // across from its upper right. With LBPoint.y at 30 the button's top must be at least
            // 31.
            if (vertical)
                EXPECT_GT(sb->UpButtonRect.top, sb->LBPoint.y);
            else
                EXPECT_GT(sb->UpButtonRect.left, sb->RTPoint.x);
        }
        if (auto* f = dynamic_cast<TspDataSkinFrameControl*>(&c)) {
            // Each frame of the strip differs from the first one.
            const int fw = f->FramesPlacement == fpHorizontal ? c.SkinRect.Width() / f->FramesCount : c.SkinRect.Width();
            // The frames share SkinRect evenly along one direction and fill it in the other: 10
            // frames side by side in a width of 120 are 12 wide each and keep the full height.
            const int fh = f->FramesPlacement == fpHorizontal ? c.SkinRect.Height() : c.SkinRect.Height() / f->FramesCount;
            EXPECT_GT(f->FramesCount, 1);
            bool differs = false;
            // Sets the second frame, one fw to the right or one fh down, against the first. Having
            // differs in both loop conditions ends the search at the first unequal pixel.
            for (int y = 0; y < fh && !differs; ++y)
                for (int x = 0; x < fw && !differs; ++x) {
                    const int x2 = f->FramesPlacement == fpHorizontal ? x + fw : x;
                    const int y2 = f->FramesPlacement == fpHorizontal ? y : y + fh;
                    differs = picture.Canvas()->Pixels(c.SkinRect.left + x, c.SkinRect.top + y) !=
                              picture.Canvas()->Pixels(c.SkinRect.left + x2, c.SkinRect.top + y2);
                }
            EXPECT_TRUE(differs);
        }
    }
    for (const std::string& kind : SkinControlKinds())
        EXPECT_TRUE(seen.count(kind)) << "no piece of kind " << kind;

    // Frame objects: images in the active picture, places in the frame.
    ASSERT_FALSE(skin.FPicture->Empty());
    for (auto& obj : skin.ObjectList) {
        TspDataSkinObject& o = *obj;
        SCOPED_TRACE(o.IDName);
        if (o.ActivePictureIndex < 0) {
            // Drawn from the frame alone (the caption): nothing to read elsewhere.
            EXPECT_FALSE(o.SkinRectInAPicture);
            EXPECT_TRUE(IsEmpty(o.ActiveSkinRect));
            EXPECT_TRUE(Inside(o.SkinRect, skin.FPicture->Width(), skin.FPicture->Height()));
            continue;
        }
        // at() throws for an index past the last picture, so only the negative case needs its own
        // branch above.
        TBitmap& active = *skin.FActivePictures.at(static_cast<std::size_t>(o.ActivePictureIndex));
        const int aw = active.Width(), ah = active.Height();
        // The normal look may lie in the active picture or in the frame picture, and the flag says
        // which. The other looks gathered below are held against the active picture either way.
        if (o.SkinRectInAPicture)
            EXPECT_TRUE(Inside(o.SkinRect, aw, ah));
        else
            EXPECT_TRUE(Inside(o.SkinRect, skin.FPicture->Width(), skin.FPicture->Height()));
        // Collects the looks class by class. The casts below are separate ifs, so an object that
        // matches more than one class adds each of its sets.
        std::vector<TRect> images = {o.ActiveSkinRect, o.InActiveSkinRect};
        if (auto* b = dynamic_cast<TspDataSkinButton*>(&o))
            images.insert(images.end(), {b->DownRect, b->DisableSkinRect});
        if (auto* b = dynamic_cast<TspDataSkinStdButton*>(&o))
            images.insert(images.end(), {b->RestoreRect, b->RestoreActiveRect, b->RestoreDownRect, b->RestoreInActiveRect});
        if (auto* m = dynamic_cast<TspDataSkinMenuItem*>(&o))
            images.insert(images.end(), {m->DividerRect, m->CheckImageRect, m->RadioImageRect, m->ArrowImageRect,
                                         m->ActiveCheckImageRect, m->ActiveRadioImageRect, m->ActiveArrowImageRect});
        if (auto* m = dynamic_cast<TspDataSkinMainMenuItem*>(&o))
            images.push_back(m->DownRect);
        // An empty rectangle means the object has no such look and is passed over. That is looser
        // than for control pieces, where a listed image must have an area.
        for (const TRect& r : images)
            if (!IsEmpty(r)) {
                EXPECT_TRUE(Inside(r, aw, ah)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            }
    }
    // The caption buttons the model lists, the menu bar's items and buttons.
    for (const char* n : {"closebutton", "maxbutton", "minbutton", "rollupbutton", "sysmenubutton", "caption", "menuitem",
                          "mainmenubaritem"})
        EXPECT_GE(skin.GetIndex(n), 0) << n;
    // at() and the casts to references throw when the bar is missing or of another class, so no
    // checks for null are needed before bar is used.
    auto& bar = dynamic_cast<TspDataSkinMainMenuBar&>(*skin.CtrlList.at(static_cast<std::size_t>(skin.GetControlIndex("mainmenubar"))));
    // The bar refers to its items and buttons by name. Each name has to lead to an object in
    // ObjectList, or the bar would refer to nothing.
    for (const std::string& n : {bar.MenuBarItem, bar.CloseButton, bar.MaxButton, bar.MinButton, bar.SysMenuButton})
        EXPECT_GE(skin.GetIndex(n), 0) << n;
    auto& max = dynamic_cast<TspDataSkinStdButton&>(*skin.ObjectList.at(static_cast<std::size_t>(skin.GetIndex("maxbutton"))));
    // The loop above lets empty rectangles pass, so the restore look of this button is asked for
    // by itself.
    EXPECT_FALSE(IsEmpty(max.RestoreRect));

    // Whole-picture windows and the layered border.
    struct TWindow {
        const char* Name;
        // Inner is measured from the picture's own corner, as these windows use a whole picture
        // and not a piece of one.
        int Index;
        TRect Inner;
    };
    // Both layer rows share one ClRect, so the inactive picture must be large enough for the same
    // client area as the active one.
    const TWindow windows[] = {{"popup", skin.PopupWindow->WindowPictureIndex, skin.PopupWindow->ItemsRect},
                               {"hint", skin.HintWindow->WindowPictureIndex, skin.HintWindow->ClRect},
                               {"layer", skin.LayerFrame->PictureIndex, skin.LayerFrame->ClRect},
                               {"inactive layer", skin.LayerFrame->InActivePictureIndex, skin.LayerFrame->ClRect}};
    for (const TWindow& win : windows) {
        SCOPED_TRACE(win.Name);
        ASSERT_GE(win.Index, 0);
        ASSERT_LT(win.Index, static_cast<int>(skin.FActivePictures.size()));
        TBitmap& b = *skin.FActivePictures[static_cast<std::size_t>(win.Index)];
        EXPECT_FALSE(IsEmpty(win.Inner));
        EXPECT_TRUE(Inside(win.Inner, b.Width(), b.Height()));
    }
    // The picture is taken by a fixed index here, so a change in the order of the pictures has to
    // be followed on this line.
    EXPECT_TRUE(Inside(skin.LayerFrame->BorderRect, skin.FActivePictures[4]->Width(), skin.FActivePictures[4]->Height()));
    // The active border must be partly transparent: 0 would make it invisible and 255 solid. The
    // inactive one has to be fainter still.
    EXPECT_GT(skin.LayerFrame->AlphaBlendValue, 0);
    EXPECT_LT(skin.LayerFrame->AlphaBlendValue, 255);
    EXPECT_LT(skin.LayerFrame->InActiveAlphaBlendValue, skin.LayerFrame->AlphaBlendValue);
}

// Opened as binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string and no error, so callers must rule out empty results before they take two equal ones as a
// match.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the skin generator into Folder; extra arguments follow.
int RunSkingen(const std::string& folder, const std::string& extra = "")
{
    // The tool is found like the skin, by stepping up from the temporary folder into the build
    // tree, with the same relative path when the variable is not set.
    const char* tmp = std::getenv("TARNELLO_TEST_TMP");
    const std::string exe = std::string(tmp ? tmp : "build/test/test-tmp") + "/../tools/skingen/skingen";
    // The quotes keep a folder name with spaces in one argument; extra is pasted in as it is, so
    // the caller quotes any path inside it. The tool's output is thrown away, and callers only
    // compare the returned status with 0. Leak detection is switched off in case the tool is built
    // with AddressSanitizer.
    return std::system(("ASAN_OPTIONS=detect_leaks=0 '" + exe + "' '" + folder + "' " + extra + " > /dev/null 2>&1").c_str());
}

// Runs the generator twice, once into a new folder and once over an old skin, and compares each
// file byte for byte with the other run and with the skin the build made. A clock time or random
// value in the output would show up here.
TEST(Skingen, GenerationIsDeterministicAndMatchesTheShippedSkin)
{
    tarnello::test::TempDir dir;
    // The contact sheet goes beside folder a and not into it, so it is not counted among the
    // skin's files.
    ASSERT_EQ(RunSkingen(dir.file("a"), "--contact-sheet '" + dir.file("sheet.png") + "'"), 0);
    // A folder that already holds an older skin gets exactly the new one.
    ASSERT_TRUE(ForceDirectories(dir.file("b")));
    // If the generator merged into an existing ini file, the old section would stay and b's
    // skin.ini would differ from a's.
    tarnello::test::WriteTextFile(dir.file("b/skin.ini"), "[SKINCOLORS]\ncbtnface=1\n[oldpiece]\nskinrect=1,1,2,2\n");
    ASSERT_EQ(RunSkingen(dir.file("b")), 0);
    const std::filesystem::path shipped = std::filesystem::path(SkinNewIni()).parent_path();
    // Counts the files in folder a. The 18 in the sum below are the ini file, frame, mask, 14
    // pictures and cursor, which makes 59 in all, so a picture added to the generator needs a
    // change there.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("a"))) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string a = ReadBytes(entry.path().string());
        // ReadBytes also gives an empty string for an unreadable file, and two of those would
        // compare equal below.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadBytes(dir.file("b/" + name)));
        EXPECT_EQ(a, ReadBytes((shipped / name).string()));
        ++files;
    }
    // skin.ini, the frame, its mask and fourteen further pictures, the cursor,
    // the two shell icon strips, the editor windows' three pictures and the
    // application's 36.
    EXPECT_EQ(files, 18 + 2 + 3 + 36);
    // The contact sheet is a PNG of some size.
    const std::string png = ReadBytes(dir.file("sheet.png"));
    // Fatal, because substr throws when it starts past the end of the string.
    ASSERT_GT(png.size(), 10000u);
    // A PNG file begins with one byte that is not a letter, so the name is found at index 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Skingen, EditorPicturesHaveTheirSizes)
{
    // These pictures are read straight from the files beside skin.ini, without loading the skin.
    const std::filesystem::path folder = std::filesystem::path(SkinNewIni()).parent_path();
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"trim_left.bmp", 12, 12}, {"trim_right.bmp", 12, 12}, {"webcam.bmp", 160, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bmp;
        bmp.LoadFromFile((folder / c.name).string());
        EXPECT_EQ(bmp.Width(), c.width);
        EXPECT_EQ(bmp.Height(), c.height);
    }
}

TEST(Skingen, AFolderThatCannotBeMadeIsAnError)
{
    tarnello::test::TempDir dir;
    tarnello::test::WriteTextFile(dir.file("file"), "not a folder");
    // The parent here is an ordinary file, so no folder can be made below it. The generator has to
    // report that through a status other than 0, since its messages are discarded.
    EXPECT_NE(RunSkingen(dir.file("file/skin")), 0);
}

}  // namespace
