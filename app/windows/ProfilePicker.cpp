/*
 * Runs two owner-drawn grids, one of preset categories and one of the presets in a category.
 * Hovering over a category highlights it at once, but its presets are listed only when the delay
 * timer fires, so the pointer can cross other categories on its way to the presets.
 * PickerPendingProfile, PickerShownProfile and PickerListedProfile hold the category last pointed
 * at, the highlighted one and the one the timer last listed. Mouse moves and keys set
 * PickerHotFormat, painting stores where the buttons lie, and a click reads both. ChooseHotPreset
 * writes the choice to the shared state and then tells the window.
 */
#include "app/windows/ProfilePicker.h"

#include "app/core/AppData.h"
#include "app/core/ErrorReport.h"
#include "app/core/MediaQueue.h"
#include "app/core/PresetFiles.h"
#include "app/core/Translation.h"
#include "app/windows/GridPalette.h"
#include "app/windows/GridWheel.h"
#include "app/windows/OutputPanel.h"
#include "app/windows/SettingsForm.h"
#include "platform/gdi/Text.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Checked.h"
#include "platform/rtl/SysUtils.h"
#include "skin/controls/SkinScrollBars.h"

namespace {

// The picker's colours: the light ones of the built-in look, or, once the
// picker takes the main window's skin, the skin grid piece's dark ones.
struct TPickerColours {
    // Row fills the background. Shown and ShownLine fill and outline the highlighted category, Hot
    // and HotLine the preset under the pointer; HotText is that preset's description.
    TColor Row, Shown, ShownLine, Title, Text, HotText, Hot, HotLine;
};

TPickerColours PickerColours(const TspSkinCustomGrid& Grid)
{
    // Index -1 means that the grid has no skin piece to take colours from. The values are in blue,
    // green, red order: 0xEFE3C9 is red C9, green E3, blue EF, a light blue.
    if (Grid.FIndex == -1)
        return {clWhite,
                static_cast<TColor>(0xDDDDDD),
                static_cast<TColor>(0xBBBBBB),
                clBlack,
                static_cast<TColor>(0x444444),
                static_cast<TColor>(0x222222),
                static_cast<TColor>(0xEFE3C9),
                static_cast<TColor>(0xFFD4B9)};
    const TGridPalette p = GridPalette(Grid);
    return {p.Row, p.Highlight, p.Line, p.Text, p.HeaderText, p.Text, p.Highlight, p.Line};
}

int RoundEven(double v) { return static_cast<int>(Round(v)); }

bool Drawable(TGraphic* g) { return g && !g->Empty(); }

TGraphic* IconPicture(int Index)
{
    const auto& icons = App().ProfileIcons;
    // An index out of range and an icon without a picture both give null, which DrawCentred passes
    // over.
    if (Index < 0 || Index >= static_cast<int>(icons.size()) || !icons[static_cast<std::size_t>(Index)].Picture)
        return nullptr;
    return icons[static_cast<std::size_t>(Index)].Picture->Graphic();
}

// The first icon whose ID matches (exactly or letter case aside); 0 when none.
int FirstIcon(const std::string& Name, bool IgnoreCase)
{
    const auto& icons = App().ProfileIcons;
    for (int i = 0; i < static_cast<int>(icons.size()); ++i) {
        const std::string& id = icons[static_cast<std::size_t>(i)].ID;
        if (IgnoreCase ? SameText(id, Name) : id == Name)
            return i;
    }
    // An unknown name therefore shows the first icon, not a gap. With no icons at all, IconPicture
    // turns index 0 away.
    return 0;
}

// x and y are the picture's centre: one 24 pixels wide at x = 15 starts at 3.
void DrawCentred(TCanvas* C, int x, int y, TGraphic* g)
{
    if (Drawable(g))
        C->Draw(x - RoundEven(g->Width() / 2.0), y - RoundEven(g->Height() / 2.0), g);
}

void TextIn(TCanvas* C, const std::string& s, TRect r, UINT format)
{
    C->Refresh();
    HDC dc = C->Handle();
    // Transparent text keeps the row's fill behind it, and DT_NOPREFIX draws an ampersand in a
    // title as it is.
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, s, -1, &r, format | DT_NOPREFIX);
}

}  // namespace

TProfilePicker::TProfilePicker(TspSkinStringGrid* AProfiles, TspSkinStringGrid* AFormats, TTimer* ADelayTimer)
    : FProfiles(AProfiles), FFormats(AFormats), FTimer(ADelayTimer)
{
}

TProfilePicker::~TProfilePicker()
{
    // The timer is not the picker's own and may outlive it, so a handler that points here has to
    // go. A handler set by someone else is left alone.
    if (FTimer && FTimer->OnTimer() == MakeEvent(this, &TProfilePicker::ProfileChangeDelayTimerTimer)) {
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer({});
    }
}

void TProfilePicker::SetUpGrids()
{
    struct Setup {
        TspSkinStringGrid* Grid;
        int Width, Height;
    } grids[] = {{FProfiles, 146, 27}, {FFormats, 350, 57}};
    // With one column and no fixed rows, a grid row is directly an index into Profiles or Formats.
    // Default drawing is off, so the draw handlers have to paint the whole cell, background
    // included.
    for (const Setup& s : grids) {
        s.Grid->SetColCount(1);
        s.Grid->SetFixedCols(0);
        s.Grid->SetFixedRows(0);
        s.Grid->SetColWidths(0, s.Width);
        s.Grid->SetDefaultRowHeight(s.Height);
        s.Grid->SetOptions(TGridOptions{goRowSelect});
        s.Grid->SetDefaultDrawing(false);
        s.Grid->SetUseSkinCellHeight(false);
    }
    FFormats->SetUseSkinFont(false);
    FProfiles->OnDrawCell = MakeEvent(this, &TProfilePicker::sgProfilesDrawCell);
    FProfiles->OnMouseMove = MakeEvent(this, &TProfilePicker::sgProfilesMouseMove);
    FFormats->OnDrawCell = MakeEvent(this, &TProfilePicker::sgFormatsDrawCell);
    FFormats->OnMouseMove = MakeEvent(this, &TProfilePicker::sgFormatsMouseMove);
    FFormats->OnClick = MakeEvent(this, &TProfilePicker::sgFormatsClick);
    FFormats->OnMouseWheel = MakeEvent(this, &TProfilePicker::sgFormatsMouseWheel);
    // Set up disabled; entering a category row is what starts it.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kDelay);
    FTimer->SetOnTimer(MakeEvent(this, &TProfilePicker::ProfileChangeDelayTimerTimer));
}

// A bad profile index counts as an empty category, so callers can use the result as the bound for
// a format index without testing the profile first.
int TProfilePicker::FormatCount(int Profile) const
{
    const auto& profiles = App().Profiles;
    if (Profile < 0 || Profile >= static_cast<int>(profiles.size()))
        return 0;
    return static_cast<int>(profiles[static_cast<std::size_t>(Profile)].Formats.size());
}

void TProfilePicker::FormShow(TObject*)
{
    const auto& app = App();
    FProfiles->SetRowCount(std::max<int>(1, static_cast<int>(app.Profiles.size())));
    FFormats->SetRowCount(std::max(1, FormatCount(app.CurrentProfileIndex)));
    // The preset in use starts as the hot one, so the keys move on from it.
    PickerHotFormat = app.CurrentFormatIndex;
    PickerShownProfile = app.CurrentProfileIndex;
    // The current preset comes to the top unless that would leave blank space at the end: with 20
    // presets and 6 visible, preset 3 gives top row 3, but preset 17 gives min(17, 14) = 14.
    if (app.CurrentFormatIndex >= 0 && app.CurrentFormatIndex < FFormats->RowCount())
        FFormats->SetTopRow(std::min(app.CurrentFormatIndex, std::max(0, FFormats->RowCount() - FFormats->VisibleRowCount())));
    FProfiles->Invalidate();
    FFormats->Invalidate();
}

// A pending category switch must not fire while the picker is hidden.
void TProfilePicker::FormHide(TObject*) { FTimer->SetEnabled(false); }

void TProfilePicker::sgProfilesMouseMove(TObject*, TShiftState, int X, int Y)
{
    int col = -1, row = -1;
    FProfiles->MouseToCell(X, Y, col, row);
    // Leaving the category rows calls off the pending switch.
    if (row < 0 || row >= static_cast<int>(App().Profiles.size())) {
        FTimer->SetEnabled(false);
        return;
    }
    PickerPendingProfile = row;
    if (row != PickerShownProfile) {
        PickerShownProfile = row;
        FProfiles->Invalidate();
        // Off and on again restarts the interval, so the delay counts from entering the newest
        // row. Moves within the same row do not restart it.
        FTimer->SetEnabled(false);
        FTimer->SetEnabled(true);
    }
}

void TProfilePicker::ProfileChangeDelayTimerTimer(TObject*)
{
    // Another category's list starts at its first preset, not where the
    // previous one was scrolled to.
    if (PickerListedProfile != PickerPendingProfile)
        FFormats->SetTopRow(0);
    PickerListedProfile = PickerPendingProfile;
    PickerShownProfile = PickerPendingProfile;
    // A grid keeps at least one row; an empty category shows it blank.
    FFormats->SetRowCount(std::max(1, FormatCount(PickerListedProfile)));
    // The old index belonged to the previous list and would light up an unrelated preset.
    PickerHotFormat = -1;
    FProfiles->Invalidate();
    FFormats->Invalidate();
}

void TProfilePicker::sgFormatsMouseMove(TObject*, TShiftState, int X, int Y)
{
    // Kept because the click and paint handlers get no pointer position, yet have to know whether
    // it is over a button.
    PickerMouseX = X;
    PickerMouseY = Y;
    // The pointer reached the presets before the delay was over: the pending category is dropped
    // and the highlight goes back to the one listed.
    if (FTimer->Enabled()) {
        PickerShownProfile = PickerListedProfile;
        FProfiles->Invalidate();
        FTimer->SetEnabled(false);
    }
    int col = -1, row = -1;
    FFormats->MouseToCell(X, Y, col, row);
    const int count = FormatCount(PickerShownProfile);
    // The blank row of an empty category is no preset and must not become hot.
    if (row >= count)
        row = -1;
    if (PickerShownProfile == App().CustomProfileIndex && row >= 0 && row == PickerHotFormat)
        FFormats->Invalidate();  // the buttons follow the pointer
    if (row != PickerHotFormat) {
        PickerHotFormat = count == 0 ? -1 : row;
        FFormats->Invalidate();
    }
}

// The edges do not count: a button at 300 with width 16 is hit from 301 to 315.
bool TProfilePicker::InsideButton(int X, int Y) const
{
    return PickerMouseX > X && PickerMouseX < X + PickerButtonWidth && PickerMouseY > Y &&
           PickerMouseY < Y + PickerButtonWidth;
}

bool TProfilePicker::InEditButton() const
{
    // PaintFormatRow sets the width when it lays out the buttons; at 0 no position is a hit.
    return PickerButtonWidth > 0 && InsideButton(PickerEditButtonX, PickerEditButtonY);
}

bool TProfilePicker::InRemoveButton() const
{
    return PickerButtonWidth > 0 && InsideButton(PickerRemoveButtonX, PickerRemoveButtonY);
}

void TProfilePicker::sgFormatsClick(TObject*)
{
    // The click acts on the hot row, not on the grid's own selection, so a row that holds no
    // preset does nothing.
    if (PickerShownProfile < 0 || PickerHotFormat < 0 || PickerHotFormat >= FormatCount(PickerShownProfile))
        return;
    try {
        // The custom category alone has buttons. A hit on one returns early, so that renaming or
        // removing does not also choose the preset.
        if (PickerShownProfile == App().CustomProfileIndex) {
            if (InEditButton()) {
                RenameCustomPreset(PickerHotFormat);
                return;
            }
            if (InRemoveButton()) {
                RemoveCustomPreset(PickerHotFormat);
                return;
            }
        }
    } catch (const Exception&) {
        // Covers renaming and removing; ChooseHotPreset is called outside the try, so its
        // exceptions go on to the caller.
        SendErrorReport("Error on profile " + std::to_string(App().CurrentProfileIndex) + ", format " +
                            std::to_string(App().RecentFormatIndex) + " choosing",
                        "CLM_ProfileChoosing");
        return;
    }
    ChooseHotPreset();
}

// Returns true when the key was used. Enter counts as used even with no preset hot.
bool TProfilePicker::KeyDown(WORD Key)
{
    const int count = FormatCount(PickerShownProfile);
    if (Key == VK_RETURN) {
        if (PickerHotFormat >= 0 && PickerHotFormat < count)
            ChooseHotPreset();
        return true;
    }
    const int page = std::max(1, FFormats->VisibleRowCount());
    // With nothing hot the start is one above the top row, so Down lands on the first visible
    // preset: top row 4 gives 3, then 4.
    int row = PickerHotFormat < 0 ? FFormats->TopRow() - 1 : PickerHotFormat;
    switch (Key) {
    case VK_UP: row -= 1; break;
    case VK_DOWN: row += 1; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME: row = 0; break;
    case VK_END: row = count - 1; break;
    default: return false;
    }
    // An empty list has no row to go to, and std::clamp must not be called with an upper bound of
    // -1.
    if (count == 0)
        return true;
    // The timer's pending category gives way to the one listed.
    if (FTimer->Enabled()) {
        FTimer->SetEnabled(false);
        PickerShownProfile = PickerListedProfile;
        FProfiles->Invalidate();
    }
    PickerHotFormat = std::clamp(row, 0, count - 1);
    // Scrolls just far enough to show the hot row: with 6 rows visible from 0, moving to row 6
    // makes row 1 the top.
    if (PickerHotFormat < FFormats->TopRow())
        FFormats->SetTopRow(PickerHotFormat);
    else if (PickerHotFormat >= FFormats->TopRow() + page)
        FFormats->SetTopRow(std::max(0, PickerHotFormat - page + 1));
    FFormats->Invalidate();
    return true;
}

void TProfilePicker::sgFormatsMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled)
{
    // Marks the wheel as dealt with, so the grid's own scrolling does not come on top.
    Handled = true;
    ScrollRowsByWheel(*FFormats, WheelDelta, 1);
}

void TProfilePicker::RenameCustomPreset(int Index)
{
    auto& preset = App().Profiles[static_cast<std::size_t>(PickerShownProfile)].Formats[static_cast<std::size_t>(Index)];
    // The box edits a copy, so cancelling it or leaving the title empty keeps the old one.
    std::string title = preset.Title;
    // A preset a running row converts with keeps the title the row shows
    // (a run may start while the box is open).
    const auto held = [&] { return PresetHeld(PickerShownProfile, Index); };
    if (!held() && AskTitle && AskTitle(TranslateText("Rename profile"), TranslateText("New title:"), title) &&
        !title.empty() && !held())
        preset.Title = title;
    FFormats->Invalidate();
    if (OnPresetsChanged)
        OnPresetsChanged();
}

void TProfilePicker::RemoveCustomPreset(int Index)
{
    auto& app = App();
    const int custom = app.CustomProfileIndex;
    auto& formats = app.Profiles[static_cast<std::size_t>(custom)].Formats;
    // The words are translated and the preset's own title follows them.
    const std::string question =
        TranslateText("Remove profile") + " " + formats[static_cast<std::size_t>(Index)].Title;
    // A run holds the rows (a run may start while the question is open).
    if (RunHoldsRows() || !ConfirmYes || !ConfirmYes(question) || RunHoldsRows())
        return;
    RowsChanging();  // before the presets after it move up
    // Moves the later presets down by one, lowest first, so each is read before it is overwritten.
    // Removing 1 of 4 copies 2 to 1 and 3 to 2; pop_back then drops the doubled last one.
    for (int j = Index + 1; j < static_cast<int>(formats.size()); ++j)
        CopyFormatToCustom(custom, j, custom, j - 1);
    formats.pop_back();
    PresetRemoved(custom, Index);  // the join parts' own presets too
    CustomPresetRemoved(Index);    // the custom file's kept lines keep their places
    bool chooseFirst = false;
    // The preset in use is gone, so the first preset of the first category takes its place. It is
    // chosen at the very end, once the list and its followers are up to date.
    if (app.CurrentProfileIndex == custom && app.CurrentFormatIndex == Index) {
        app.CurrentProfileIndex = app.CurrentFormatIndex = 0;
        PickerHotFormat = PickerShownProfile = 0;
        chooseFirst = true;
    } else if (app.CurrentProfileIndex == custom && app.CurrentFormatIndex > Index) {
        --PickerHotFormat;
        // The same preset now has a lower index: with 5 in use, removing 2 makes it 4.
        --app.CurrentFormatIndex;
        app.RecentFormatIndex = app.CurrentFormatIndex;
    }
    // These may point at the removed preset or at one that has moved.
    app.LastEditedProfileIndex = app.LastEditedFormatIndex = -1;
    FFormats->SetRowCount(std::max(1, static_cast<int>(formats.size())));
    EstimateAllOutputSizes();
    FFormats->Invalidate();
    if (OnPresetsChanged)
        OnPresetsChanged();
    if (chooseFirst)
        ChooseHotPreset();
}

void TProfilePicker::ChooseHotPreset()
{
    auto& app = App();
    const int p = PickerShownProfile, f = PickerHotFormat;
    // RemoveCustomPreset and the keys come here too, so the indexes are tested again; a run that
    // holds the rows blocks the choice.
    if (p < 0 || p >= static_cast<int>(app.Profiles.size()) || f < 0 || f >= FormatCount(p) || RunHoldsRows())
        return;
    RowsChanging();
    const int row = SelectedRow ? SelectedRow() : 0;
    // Rows count from 1. With no row selected no item changes, but the preset still becomes the
    // current one below.
    if (!app.MediaFiles.empty() && row >= 1 && row <= static_cast<int>(app.MediaFiles.size())) {
        ChooseItemPreset(app.MediaFiles[static_cast<std::size_t>(row - 1)], p, f);
    }
    app.CurrentProfileIndex = app.RecentProfileIndex = p;
    app.CurrentFormatIndex = app.RecentFormatIndex = f;
    // In join mode a part's preset is the next join's: every part of it
    // takes it; the rows outside it (a made join's parts too) keep theirs.
    if (JoinAllVideos && JoinAllVideos() && row >= 1 && row <= static_cast<int>(app.MediaFiles.size()))
        ShareJoinPreset(app.MediaFiles[static_cast<std::size_t>(row - 1)]);
    EstimateAllOutputSizes();
    FillSettingsForm();
    if (OnChosen)
        OnChosen();
}

void TProfilePicker::ReportDrawError(const char* AMark)
{
    SendErrorReport("Error Drawing Cell: profile " + std::to_string(App().CurrentProfileIndex) + ", format " +
                        std::to_string(App().RecentFormatIndex),
                    AMark);
}

// An exception goes no further than this handler: the failed row is reported and the grid can
// paint the others.
void TProfilePicker::sgProfilesDrawCell(TObject*, int, int ARow, TRect Rect, TGridDrawState)
{
    try {
        PaintProfileRow(ARow, Rect);
    } catch (const std::exception&) {
        ReportDrawError("CLM_ProfileDrawCell");
    }
}

void TProfilePicker::sgFormatsDrawCell(TObject*, int, int ARow, TRect Rect, TGridDrawState)
{
    try {
        PaintFormatRow(ARow, Rect);
    } catch (const std::exception&) {
        ReportDrawError("CLM_FormatsDrawCell");
    }
}

void TProfilePicker::PaintProfileRow(int ARow, TRect Rect)
{
    const auto& profiles = App().Profiles;
    const TPickerColours colours = PickerColours(*FProfiles);
    TCanvas* C = FProfiles->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(colours.Row);
    // The whole cell is cleared first, so a row without a category stays blank.
    C->FillRect(Rect);
    if (ARow < 0 || ARow >= static_cast<int>(profiles.size()))
        return;
    const TProfile& profile = profiles[static_cast<std::size_t>(ARow)];
    const bool shown = ARow == PickerShownProfile;
    C->Pen()->SetColor(colours.ShownLine);
    C->Brush()->SetColor(shown ? colours.Shown : colours.Row);
    // Rectangle also draws the outline with the pen, which the plain rows do without.
    if (shown)
        C->Rectangle(Rect.left + 5, Rect.top, Rect.right - 5, Rect.bottom);
    else
        C->FillRect(TRect(Rect.left + 5, Rect.top, Rect.right - 5, Rect.bottom));
    // Category icons are matched letter for letter, preset icons below without regard to case.
    DrawCentred(C, Rect.left + 15, Rect.top + 12, IconPicture(FirstIcon(profile.Icon, false)));
    C->Font()->SetColor(colours.Title);
    TextIn(C, profile.Title, TRect(Rect.left + 32, Rect.top + 5, Rect.right - 10, Rect.bottom),
           DT_SINGLELINE | DT_END_ELLIPSIS);
    TGraphic* arrow = shown ? imgArrowOver : imgArrow;
    if (Drawable(arrow))
        C->Draw(Rect.right - 17, Rect.top + 5, arrow);
}

void TProfilePicker::PaintFormatRow(int ARow, TRect Rect)
{
    TCanvas* C = FFormats->Canvas();
    const TPickerColours colours = PickerColours(*FFormats);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(colours.Row);
    C->FillRect(Rect);
    const bool hot = ARow == PickerHotFormat;
    if (hot) {
        C->Brush()->SetColor(colours.Hot);
        C->Pen()->SetColor(colours.HotLine);
        // The highlight stops short of a visible scroll bar: in a cell 350 wide it ends at 330
        // instead of 345.
        const bool bar = FFormats->VScrollBar() && FFormats->VScrollBar()->Visible();
        C->Rectangle(Rect.left + 5, Rect.top, Rect.right - (bar ? 20 : 5), Rect.bottom);
    }
    // Tested after the background is painted, so the blank row of an empty category is still
    // cleared.
    if (PickerShownProfile < 0 || ARow < 0 || ARow >= FormatCount(PickerShownProfile))
        return;
    const TFormat& f =
        App().Profiles[static_cast<std::size_t>(PickerShownProfile)].Formats[static_cast<std::size_t>(ARow)];
    DrawCentred(C, Rect.left + 28, Rect.top + 20, IconPicture(FirstIcon(f.Icon, true)));
    C->Font()->SetColor(colours.Title);
    C->Font()->SetStyle({fsBold});
    TextIn(C, f.Title, TRect(Rect.left + 50, Rect.top + 2, Rect.right, Rect.top + 20), DT_SINGLELINE | DT_END_ELLIPSIS);
    C->Font()->SetStyle({});
    C->Font()->SetColor(hot ? colours.HotText : colours.Text);
    // The title has the top 20 pixels on one line; the description wraps in the rest, from 20 to
    // 55 in a row 57 high.
    TextIn(C, f.Description, TRect(Rect.left + 50, Rect.top + 20, Rect.right - 20, Rect.bottom - 2), DT_WORDBREAK);
    if (hot && PickerShownProfile == App().CustomProfileIndex) {
        // Without an image the buttons still get a width, so the hit tests have an area to work
        // with.
        const int w = Drawable(EditRemoveImages[0]) ? EditRemoveImages[0]->Width() : 16;
        // Laid out from the right edge: at 350 with width 16, remove starts at 324 and edit at 324
        // - 7 - 16 = 301. The positions are stored before the images are picked, because
        // InEditButton and InRemoveButton read them.
        PickerRemoveButtonX = Rect.right - 10 - w;
        PickerEditButtonX = PickerRemoveButtonX - 7 - w;
        PickerEditButtonY = PickerRemoveButtonY = Rect.top + 5;
        PickerButtonWidth = w;
        // Images 0 and 1 are the plain edit and remove buttons, 2 and 3 the same under the
        // pointer.
        TGraphic* edit = EditRemoveImages[InEditButton() ? 2 : 0];
        TGraphic* remove = EditRemoveImages[InRemoveButton() ? 3 : 1];
        if (Drawable(edit))
            C->Draw(PickerEditButtonX, PickerEditButtonY, edit);
        if (Drawable(remove))
            C->Draw(PickerRemoveButtonX, PickerRemoveButtonY, remove);
    }
}
