#include "skin/lists/SkinDialogForms.h"

#include "platform/gdi/Utf8Chars.h"
#include "skin/core/ResourceStrData.h"

#include <vector>

std::string SkinDialogText(TspSkinData* Data, const std::string& Key, const std::string& BuiltIn)
{
    if (Data && Data->ResourceStrData())
        return Data->ResourceStrData()->GetResStr(Key);
    return BuiltIn;
}

std::string SkinDialogTextOrBuiltIn(TspSkinData* Data, const std::string& Key, const std::string& BuiltIn)
{
    std::string text = SkinDialogText(Data, Key, BuiltIn);
    return text.empty() ? BuiltIn : text;
}

TspFormSkinner* SkinDialogForm(TCustomForm* Form, const TspDialogLook& Look)
{
    auto* fsk = new TspFormSkinner(Form);
    fsk->SetBorderIcons(TspBorderIcons{});
    fsk->Sizeable = false;
    fsk->SetSkinData(Look.SkinData);
    fsk->SetMenusSkinData(Look.CtrlSkinData);
    fsk->AlphaBlend = Look.AlphaBlend;
    fsk->AlphaBlendAnimation = Look.AlphaBlendAnimation;
    fsk->AlphaBlendValue = Look.AlphaBlendValue;
    // The skinned frame decides the client size only once the window exists.
    Form->HandleNeeded();
    return fsk;
}

namespace {

bool IsLineBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The width an auto-sized label that does not wrap gives AText.
int OneLineWidth(TspSkinStdLabel* Label, const std::string& AText)
{
    Label->SetCaption(AText);
    return Label->Width();
}

// AText with a line break in every word wider than MaxWidth (a long file
// name), after the longest start of it that fits, at least one character;
// blanks and line ends stay as they are.
std::string BreakWideWords(TspSkinStdLabel* Label, const std::string& AText, int MaxWidth)
{
    std::string out;
    std::size_t i = 0;
    while (i < AText.size()) {
        if (IsLineBlank(AText[i])) {
            out += AText[i++];
            continue;
        }
        std::size_t end = i;
        while (end < AText.size() && !IsLineBlank(AText[end]))
            ++end;
        std::string word = AText.substr(i, end - i);
        i = end;
        while (OneLineWidth(Label, word) > MaxWidth) {
            // The places between characters as the text is drawn: a valid
            // UTF-8 sequence stays whole, and a byte that starts none (a name
            // written in another encoding) is a glyph of its own.
            std::vector<std::size_t> cuts;
            for (std::size_t k = Utf8CharLength(word, 0); k < word.size(); k += Utf8CharLength(word, k))
                cuts.push_back(k);
            if (cuts.empty())
                break;
            std::size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] is kept even when it does not fit
            while (lo < hi) {
                const std::size_t mid = (lo + hi + 1) / 2;
                if (OneLineWidth(Label, word.substr(0, cuts[mid])) <= MaxWidth)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            out += word.substr(0, cuts[lo]) + "\n";
            word.erase(0, cuts[lo]);
        }
        out += word;
    }
    return out;
}

}  // namespace

void WrapLabelAt(TspSkinStdLabel* Label, int MaxWidth)
{
    if (Label->Width() <= MaxWidth)
        return;
    // Words wrap at blanks; a word wider than the whole line would still run
    // past the label's width, so it is broken where it reaches the edge.
    Label->SetCaption(BreakWideWords(Label, Label->Caption(), MaxWidth));
    Label->SetAutoSize(false);
    Label->SetWidth(MaxWidth);
    Label->SetWordWrap(true);
    Label->SetAutoSize(true);
}

std::unique_ptr<TFont> DialogDefaultFont()
{
    auto f = std::make_unique<TFont>();
    f->SetName("Arial");
    f->SetHeight(14);
    f->SetStyle(TFontStyles{});
    return f;
}

void TspSkinDialogComponent::SetSkinData(TspSkinData* Value)
{
    SetComponentReference(this, FSD, Value);
}

void TspSkinDialogComponent::SetCtrlSkinData(TspSkinData* Value)
{
    SetComponentReference(this, FCtrlFSD, Value);
}

void TspSkinDialogComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSD)
        FSD = nullptr;
    if (AComponent == FCtrlFSD)
        FCtrlFSD = nullptr;
}
