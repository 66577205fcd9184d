/*
 * Lays out, draws and edits a three-column grid of preset settings: fold icon, name, value.
 * RecomputeRows turns the fold flags and the current preset into the row fields, and RowKind reads
 * a row's meaning back from them, so it must run after each change of either. The values shown
 * come from the settings form's combo boxes, while edits go into the preset itself.
 * ParamGridSelectCell remembers which setting and preset a drop-down was opened on; ApplyValue
 * later checks that target, writes the preset, then refills the forms so that the boxes and the
 * grid agree with it again.
 */
#include "app/windows/ParamGrid.h"

#include "app/core/AppData.h"
#include "app/core/MediaQueue.h"
#include "app/core/OptionLists.h"
#include "app/core/Translation.h"
#include "app/windows/GridPalette.h"
#include "app/windows/OutputPanel.h"
#include "app/windows/SettingsForm.h"
#include "platform/gui/Graphics.h"
#include "skin/lists/SkinComboBox.h"

namespace {

constexpr int kRowHeight = 26;

// The flag is text: whatever differs from "0" counts as audio-only. A null preset does not, so the
// video group stays unfoldable and visible when the indices name no preset.
bool AudioOnly(const TFormat* f) { return f && f->IsAudioFormat != "0"; }

// Gives the untranslated English text; the draw handler passes it through TranslateText.
const char* RowName(TParamRow Kind)
{
    switch (Kind) {
    case TParamRow::VideoHeader: return "Video";
    case TParamRow::Resolution: return "Video Resolution:";
    case TParamRow::VideoEncoder: return "Video Encoder:";
    case TParamRow::VideoBitRate: return "Video Bit Rate:";
    case TParamRow::FrameRate: return "Video Frame Rate:";
    case TParamRow::AudioHeader: return "Audio";
    case TParamRow::SampleRate: return "Audio Sample Rate:";
    case TParamRow::AudioEncoder: return "Audio Encoder:";
    case TParamRow::AudioBitRate: return "Audio Bitrate:";
    case TParamRow::Channels: return "Audio Channels:";
    case TParamRow::None: break;
    }
    return "";
}

// These range tests and RowKind's arithmetic both rest on the order of TParamRow: the four
// settings of a group must directly follow its header.
bool IsVideoRow(TParamRow k) { return k >= TParamRow::Resolution && k <= TParamRow::FrameRate; }
bool IsAudioRow(TParamRow k) { return k >= TParamRow::SampleRate && k <= TParamRow::Channels; }

}  // namespace

// Looked up afresh on each call, so it follows the indices at once, while the row fields keep the
// old layout until RecomputeRows runs.
TFormat* CurrentPreset() { return PresetAt(App().CurrentProfileIndex, App().CurrentFormatIndex); }

TParamGrid::TParamGrid(TspSkinStringGrid* AGrid, Tsettingsform* ASettings) : FGrid(AGrid), FSettings(ASettings) {}

TParamGrid::~TParamGrid()
{
    // The grid is not owned here and must still exist at this point. A handler is cleared only
    // while it is still this object's own, so one bound later by somebody else survives.
    if (FGrid && FGrid->OnDrawCell == MakeEvent(this, &TParamGrid::ParamGridDrawCell))
        FGrid->OnDrawCell = {};
    if (FGrid && FGrid->OnMouseDown == MakeEvent(this, &TParamGrid::ParamGridMouseDown))
        FGrid->OnMouseDown = {};
}

void TParamGrid::SetUpGrid(int ScrollBarWidth)
{
    FGrid->SetColCount(3);
    FGrid->SetFixedCols(0);
    FGrid->SetFixedRows(0);
    FGrid->SetDefaultRowHeight(kRowHeight);
    FGrid->SetGridLineWidth(0);
    FGrid->SetDefaultDrawing(false);
    FGrid->SetUseSkinFont(false);
    FGrid->SetUseSkinCellHeight(false);
    // The fold column takes 20 pixels and the other two share the rest: a client width of 337 with
    // a 17-pixel scroll bar leaves 300, so 150 each.
    const int rest = FGrid->ClientWidth() - 20 - ScrollBarWidth;
    FGrid->SetColWidths(0, 20);
    FGrid->SetColWidths(1, rest / 2);
    FGrid->SetColWidths(2, rest / 2);
    FGrid->OnDrawCell = MakeEvent(this, &TParamGrid::ParamGridDrawCell);
    FGrid->OnMouseDown = MakeEvent(this, &TParamGrid::ParamGridMouseDown);
    RecomputeRows();
}

void TParamGrid::RecomputeRows()
{
    const TFormat* preset = CurrentPreset();
    // An audio-only preset hides the video rows without touching the fold flag, so the user's fold
    // returns with the next video preset.
    ParamVideoRows = VideoParametersCollapsed || AudioOnly(preset) ? 0 : 4;
    ParamAudioRows = AudioParametersCollapsed ? 0 : 4;
    ParamVideoHeaderRow = 0;
    ParamAudioHeaderRow = ParamVideoHeaderRow + ParamVideoRows + 1;
    const int rows = ParamVideoRows + ParamAudioRows + 2;
    // An equal count does not mean an equal layout: video folded and audio open gives 6 rows with
    // the audio header at 1, the reverse gives 6 with it at 5. The row fields are therefore set
    // before this exit, and repainting is left to the caller.
    if (FGrid->RowCount() == rows)
        return;
    // A shorter grid moves its current cell onto a row that is left: that
    // move is no choice of the user's and opens no value box.
    const bool outer = FCounting;
    FCounting = true;
    try {
        FGrid->SetRowCount(rows);
    } catch (...) {
        FCounting = outer;
        throw;
    }
    FCounting = outer;
}

// Adds the distance from the header to the header's enum value. With both groups open, row 3 is
// VideoHeader + 3, the video bit rate; with video folded the audio header is row 1, and row 3
// becomes AudioHeader + 2, the audio encoder.
TParamRow TParamGrid::RowKind(int ARow) const
{
    const int v = ParamVideoHeaderRow, a = ParamAudioHeaderRow;
    if (ARow == v)
        return TParamRow::VideoHeader;
    if (ARow == a)
        return TParamRow::AudioHeader;
    if (ARow > v && ARow <= v + ParamVideoRows)
        return static_cast<TParamRow>(static_cast<int>(TParamRow::VideoHeader) + (ARow - v));
    if (ARow > a && ARow <= a + ParamAudioRows)
        return static_cast<TParamRow>(static_cast<int>(TParamRow::AudioHeader) + (ARow - a));
    return TParamRow::None;
}

TspSkinComboBox* TParamGrid::BoxOf(TParamRow Kind) const
{
    // Without a form of its own the grid reads the program's settings form,
    // which is made after the main window.
    Tsettingsform* s = FSettings ? FSettings : settingsform;
    if (!s)
        return nullptr;
    switch (Kind) {
    case TParamRow::Resolution: return s->cmbVideoResolution;
    case TParamRow::VideoEncoder: return s->cmbVideoEncoder;
    case TParamRow::VideoBitRate: return s->cmbVideoBitRate;
    case TParamRow::FrameRate: return s->cmbVideoFrameRate;
    case TParamRow::SampleRate: return s->cmbSampleRate;
    case TParamRow::AudioEncoder: return s->cmbAudioEncoder;
    case TParamRow::AudioBitRate: return s->cmbAudioBitRate;
    case TParamRow::Channels: return s->cmbChannel;
    // Headers and rows outside the layout have no box, which is what keeps them without a value
    // text and without a drop-down.
    default: return nullptr;
    }
}

void TParamGrid::ParamGridDrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState)
{
    // The rows were counted when the preset or a fold changed: a paint only
    // draws them (a count changed here would move the current cell and
    // repaint from inside the paint).
    TCanvas* C = FGrid->Canvas();
    const TGridPalette palette = GridPalette(*FGrid);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(ARow % 2 == 1 ? palette.AlternateRow : palette.Row);
    C->FillRect(Rect);
    C->Pen()->SetColor(palette.Line);
    C->Font()->SetColor(palette.Text);
    C->Font()->SetName("Microsoft Sans Serif");
    C->Font()->SetSize(8);
    // The canvas keeps its state between cells, so the bold of a header name has to be reset here
    // for the next cell.
    C->Font()->SetStyle({});
    // The clear brush lets the texts stand on the row colour filled above.
    C->Brush()->SetStyle(bsClear);
    const TParamRow kind = RowKind(ARow);
    const bool header = kind == TParamRow::VideoHeader || kind == TParamRow::AudioHeader;
    if (ACol == 0 && header) {
        TGraphic* g = nullptr;
        if (kind == TParamRow::VideoHeader)
            g = AudioOnly(CurrentPreset()) ? imgnone : VideoParametersCollapsed ? imgPlus : imgMinus;
        else
            g = AudioParametersCollapsed ? imgPlus : imgMinus;
        if (g && !g->Empty())
            C->Draw(Rect.left + 2, Rect.top + 8, g);
    } else if (ACol == 1 && kind != TParamRow::None) {
        if (header)
            C->Font()->SetStyle({fsBold});
        C->TextOut(Rect.left + 5, Rect.top + 5, TranslateText(RowName(kind)));
    } else if (ACol == 2) {
        if (TspSkinComboBox* box = BoxOf(kind))
            C->TextOut(Rect.left + 5, Rect.top + 5, box->Text());
    }
    // The separator between names and values, broken at the two first rows
    // below the headers.
    const int x = FGrid->ColWidths(0) + FGrid->ColWidths(1);
    const int h = FGrid->DefaultRowHeight();
    // Segment r spans row r - 1. With both groups open r = 1 and r = 6 are skipped, which leaves
    // rows 0 and 5 without a line.
    for (int r = 1; r <= FGrid->RowCount(); ++r) {
        if (r == ParamVideoHeaderRow + 1 || r == ParamAudioHeaderRow + 1)
            continue;
        C->MoveTo(x, (r - 1) * h);
        C->LineTo(x, r * h);
    }
}

void TParamGrid::ParamGridMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    int col = -1, row = -1;
    FGrid->MouseToCell(X, Y, col, row);
    ClickFoldColumn(col, row);
}

void TParamGrid::ClickFoldColumn(int ACol, int ARow)
{
    // A click in another column changes no fold, but still recounts and repaints. The video header
    // of an audio-only preset does not fold either, as it has no rows to show.
    if (ACol == 0) {
        const TParamRow kind = RowKind(ARow);
        if (kind == TParamRow::VideoHeader && !AudioOnly(CurrentPreset()))
            VideoParametersCollapsed = !VideoParametersCollapsed;
        else if (kind == TParamRow::AudioHeader)
            AudioParametersCollapsed = !AudioParametersCollapsed;
    }
    RecomputeRows();
    FGrid->Invalidate();
}

std::optional<TParamDropDown> TParamGrid::ParamGridSelectCell(int ACol, int ARow)
{
    const TParamRow kind = RowKind(ARow);
    TspSkinComboBox* box = BoxOf(kind);
    if (ACol == 0 || !box || FCounting)
        return std::nullopt;
    // Recorded only once a drop-down is really going to open; a refused cell leaves the earlier
    // target in place.
    FOpened = {kind, App().CurrentProfileIndex, App().CurrentFormatIndex};
    const TRect cell = FGrid->CellRect(2, ARow);
    TParamDropDown d;
    // Cell coordinates are relative to the grid, so its own position is added. With the grid at
    // left 10 and a value cell from 170 to 320, the box spans 181 to 332.
    d.Bounds = TRect(FGrid->Left() + cell.left + 1, FGrid->Top() + cell.top + 1, 0, 0);
    d.Bounds.right = d.Bounds.left + (cell.right - cell.left) + 1;
    d.Bounds.bottom = d.Bounds.top + (cell.bottom - cell.top) + 1;
    for (int i = 0; i < box->Items()->Count(); ++i)
        d.Items.push_back(box->Items()->Get(i));
    if (kind == TParamRow::Resolution) {
        d.Editable = true;
        d.Text = box->Text();
    } else {
        d.ItemIndex = box->ItemIndex();
    }
    return d;
}

bool TParamGrid::cmbParamsCloseUp(int ARow, const std::string& Text, int ItemIndex)
{
    // The row is read under the present layout, so ARow must come from the grid as it is now;
    // after a fold or a preset change ApplyOpenDropDown is the one that still hits the right
    // setting.
    return ApplyValue({RowKind(ARow), App().CurrentProfileIndex, App().CurrentFormatIndex}, Text, ItemIndex);
}

bool TParamGrid::ApplyOpenDropDown(const std::string& Text, int ItemIndex)
{
    return ApplyValue(FOpened, Text, ItemIndex);
}

bool TParamGrid::ApplyValue(const TValueTarget& Target, const std::string& Text, int ItemIndex)
{
    TFormat* preset = PresetAt(Target.Profile, Target.Format);
    const TParamRow kind = Target.Kind;
    // A row a run holds converts with its preset's settings as they are.
    if (!preset || PresetHeld(Target.Profile, Target.Format))
        return false;
    // The preset tested is the target's, but the row count is that of the layout last computed:
    // folding the group while its drop-down is open drops the choice.
    if (IsVideoRow(kind) && (AudioOnly(preset) || ParamVideoRows == 0))
        return false;
    if (IsAudioRow(kind) && ParamAudioRows == 0)
        return false;
    if (kind == TParamRow::Resolution) {
        // Stored as typed: the conversion refuses a size that is no number.
        const std::string size = ResolutionValue(*preset, Text);
        preset->Width = GetResolutionWidth(size);
        preset->Height = GetResolutionHeight(size);
    } else {
        struct Field {
            const std::string* List;
            std::string* Value;
        } field{nullptr, nullptr};
        switch (kind) {
        case TParamRow::VideoEncoder: field = {&preset->VideoCodecs, &preset->VideoCodecName}; break;
        case TParamRow::VideoBitRate: field = {&preset->VideoBitRates, &preset->VideoBitRate}; break;
        case TParamRow::FrameRate: field = {&preset->FrameRates, &preset->FrameRate}; break;
        case TParamRow::SampleRate: field = {&preset->SampleRates, &preset->SampleRate}; break;
        case TParamRow::AudioEncoder: field = {&preset->AudioCodecs, &preset->AudioCodecName}; break;
        case TParamRow::AudioBitRate: field = {&preset->AudioBitRates, &preset->AudioBitRate}; break;
        case TParamRow::Channels: field = {&preset->Channels, &preset->Channel}; break;
        default: return false;
        }
        // No entry chosen (the preset's value was not among the offered
        // ones): the preset keeps its value.
        const auto values = SplitOptionList(*field.List, true);
        // The index counts into the preset's own list, not the shown texts, so the drop-down's
        // entries must keep that list's order. With three values 0 to 2 are taken, while -1 and 3
        // leave the preset alone.
        if (ItemIndex < 0 || ItemIndex >= values->Count())
            return false;
        *field.Value = values->Get(ItemIndex);
    }
    auto& app = App();
    // The target's indices, not the current ones: the drop-down may have been opened on a preset
    // that is no longer current.
    app.LastEditedProfileIndex = Target.Profile;
    app.LastEditedFormatIndex = Target.Format;
    // The cells draw the boxes' texts, so the forms are refilled before the repaint. A form given
    // to the constructor is filled separately unless it is the program's own.
    FillSettingsForm();
    if (FSettings && FSettings != settingsform)
        FillSettingsForm(*FSettings);
    EstimateAllOutputSizes();
    FGrid->Invalidate();
    if (OnValueApplied)
        OnValueApplied();
    return true;
}
