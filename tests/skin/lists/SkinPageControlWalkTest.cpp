// A page control on a skinned form follows a change of the form's skin: the
// form component's walk reloads it.
#include "skin/forms/FormSkinner.h"
#include "skin/lists/SkinPageControl.h"

#include "DialogsTestSupport.h"

using liststest::TListsTest;

namespace {

class SkinPageControlWalkTest : public TListsTest {};

TEST_F(SkinPageControlWalkTest, ThePageControlDropsTheSkinAndTakesItBack)
{
    TspSkinData* sd = LoadSkinNew();
    auto* form = new TForm(Owner);
    form->SetBounds(40, 40, 520, 360);
    auto* skinner = new TspFormSkinner(form);
    skinner->SetSkinData(sd);
    auto* pages = new TspSkinPageControl(Owner);
    pages->SetParent(form);
    pages->SetBounds(10, 10, 400, 200);
    auto* sheet = new TspSkinTabSheet(Owner);
    sheet->SetPageControl(pages);
    sheet->SetCaption("Page");
    pages->SetSkinData(sd);
    form->Show();
    Pump();
    ASSERT_NE(pages->FIndex, -1);
    sd->ClearSkin();
    Pump();
    EXPECT_EQ(pages->FIndex, -1);
    ASSERT_TRUE(sd->LoadFromFile(liststest::SkinNewIni())) << sd->LastError();
    Pump();
    EXPECT_NE(pages->FIndex, -1);
}

}  // namespace
