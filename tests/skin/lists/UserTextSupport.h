#pragma once
// Whether a label shows a user's text as written: the width the label lays
// its caption out in, against the width the caption takes with every "&"
// shown for itself. The second comes from a twin label with the same fonts
// and skin, given the text with each "&" doubled, which the shortcut rule
// shows as one "&".
#include "skin/controls/SkinLabels.h"

#include <string>

namespace usertext {

// The width Label's own drawing lays its caption out in, on one line and
// whole (an ellipsis label measures its whole text, then gets its kind back).
inline int LaidOutWidth(TspSkinStdLabel* Label)
{
    const TspEllipsType ellipsis = Label->EllipsType();
    Label->SetEllipsType(spetNone);
    int width = Label->WordWrap() ? 100000 : 0, height = 0;
    Label->CanAutoSize(width, height);
    Label->SetEllipsType(ellipsis);
    return width;
}

// The width of Label's caption with every "&" in it shown.
inline int AsWrittenWidth(TspSkinStdLabel* Label)
{
    std::string doubled;
    for (const char c : Label->Caption()) {
        doubled += c;
        if (c == '&')
            doubled += '&';
    }
    auto* twin = new TspSkinStdLabel(nullptr);
    twin->Font()->Assign(Label->Font());
    twin->SetDefaultFont(Label->DefaultFont());
    twin->SetUseSkinFont(Label->UseSkinFont());
    twin->SkinDataName = Label->SkinDataName;
    twin->SetSkinData(Label->SkinData());
    twin->SetShowAccelChar(true);
    twin->SetCaption(doubled);
    int width = 0, height = 0;
    twin->CanAutoSize(width, height);
    twin->Free();
    return width;
}

}  // namespace usertext
