// One component held in two rows of one holder (a form skinner's skin data
// and menus skin data, a menu button's popup menu and skin popup menu): when
// one row lets go and the component is then freed, the other row is cleared
// too, and the holder's next paint reads nothing freed (under the address
// sanitizer a dangling row is a reported use after free).
#include "platform/gui/Menus.h"
#include "skin/controls/SkinMenuButtons.h"
#include "skin/core/SkinData.h"
#include "skin/forms/SkinMenus.h"

#include "FormTestSupport.h"

#include <functional>

using formtest::TFormTest;

namespace {

class HeldTwiceTest : public TFormTest {
protected:
    // The holder has the shared component in both rows and one row has let
    // go; Kept reads the row that still holds it.
    struct THeld {
        TComponent* Shared = nullptr;
        std::function<TComponent*()> Kept;
    };
    struct TCase {
        const char* Name;
        std::function<THeld()> Make;
    };

    // The shared components live in another tree than the holder's: only
    // their free notices tell the holder of their end.
    void SetUp() override
    {
        TFormTest::SetUp();
        Elsewhere = new TComponent(nullptr);
    }
    void TearDown() override
    {
        Elsewhere->Free();
        TFormTest::TearDown();
    }
    // A form with a skinner on skin-new (held elsewhere), shown.
    TspFormSkinner* SkinnedForm()
    {
        Data = new TspSkinData(Elsewhere);
        EXPECT_TRUE(Data->LoadFromFile(formtest::SkinNewIni())) << Data->LastError();
        return MakeForm(40, 40, 320, 200, Data);
    }
    TComponent* Elsewhere = nullptr;

    template <class TButton>
    TButton* MenuButton(TPopupMenu* Menu, bool KeepSkinMenu)
    {
        MakeForm(40, 40, 320, 200);
        auto* b = new TButton(Form);
        b->SetParent(Form);
        b->SetBounds(10, 10, 90, 28);
        b->SetCaption("Menu");
        b->SetPopupMenu(Menu);
        b->SetSkinPopupMenu(Menu);
        if (KeepSkinMenu)
            b->SetPopupMenu(nullptr);
        else
            b->SetSkinPopupMenu(nullptr);
        return b;
    }
    template <class TButton>
    TCase MenuButtonCase(const char* Name, bool KeepSkinMenu)
    {
        return {Name, [this, KeepSkinMenu] {
                    auto* menu = new TPopupMenu(Elsewhere);
                    auto* b = MenuButton<TButton>(menu, KeepSkinMenu);
                    if (KeepSkinMenu)
                        return THeld{menu, [b] { return static_cast<TComponent*>(b->SkinPopupMenu()); }};
                    return THeld{menu, [b] { return static_cast<TComponent*>(b->PopupMenu()); }};
                }};
    }
};

TEST_F(HeldTwiceTest, TheRowThatStillHoldsAComponentIsClearedWhenItIsFreed)
{
    const TCase cases[] = {
        {"skinner: skin data kept, menus skin data cleared",
         [this] {
             TspFormSkinner* s = SkinnedForm();
             s->SetMenusSkinData(Data);
             s->SetMenusSkinData(nullptr);
             return THeld{Data, [s] { return static_cast<TComponent*>(s->SkinData()); }};
         }},
        {"skinner: skin data kept, menus skin data pointed elsewhere",
         [this] {
             TspFormSkinner* s = SkinnedForm();
             s->SetMenusSkinData(Data);
             s->SetMenusSkinData(new TspSkinData(Elsewhere));
             return THeld{Data, [s] { return static_cast<TComponent*>(s->SkinData()); }};
         }},
        {"skinner: menus skin data kept, skin data cleared",
         [this] {
             TspFormSkinner* s = SkinnedForm();
             s->SetMenusSkinData(Data);
             s->SetSkinData(nullptr);
             return THeld{Data, [s] { return static_cast<TComponent*>(s->MenusSkinData()); }};
         }},
        {"skinner: quick button's menu kept, system menu cleared",
         [this] {
             TspFormSkinner* s = SkinnedForm();
             auto* menu = new TspSkinPopupMenu(Elsewhere);
             TspQuickButtonItem* item = s->QuickButtons()->Add();
             item->SetPopupMenu(menu);
             s->SetSystemMenu(menu);
             s->SetSystemMenu(nullptr);
             return THeld{menu, [item] { return static_cast<TComponent*>(item->PopupMenu()); }};
         }},
        MenuButtonCase<TspSkinMenuButton>("menu button: skin popup menu kept, popup menu cleared", true),
        MenuButtonCase<TspSkinMenuButton>("menu button: popup menu kept, skin popup menu cleared", false),
        MenuButtonCase<TspSkinMenuSpeedButton>("menu speed button: skin popup menu kept, popup menu cleared",
                                               true),
        MenuButtonCase<TspSkinMenuSpeedButton>("menu speed button: popup menu kept, skin popup menu cleared",
                                               false),
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THeld held = c.Make();
        ASSERT_EQ(held.Kept(), held.Shared);
        held.Shared->Free();
        EXPECT_EQ(held.Kept(), nullptr);
        // The holder paints with what it still holds.
        Form->Invalidate();
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        Pump();
        Form->Free();
        Form = nullptr;
        Data = nullptr;
    }
}

}  // namespace
