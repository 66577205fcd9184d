// The skinned classes that extend the platform's own controls (edits, memo,
// page control, the labels, bevel, button label, views) hold their skin data
// as the control bases do: freed, it leaves them nothing of its pieces at
// once, from its free notice, before anything is pumped or painted; their
// next paint and size show the built-in look.
#include "platform/gui/Forms.h"
#include "skin/controls/SkinBevels.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinLinkLabel.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/core/SkinData.h"
#include "skin/lists/SkinEdits.h"
#include "skin/lists/SkinLists.h"
#include "skin/lists/SkinMemo.h"
#include "skin/lists/SkinPageControl.h"

#include "skin/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One class: how it is made on the form with the skin data, and what of the
// skin it keeps (its piece index, and its piece picture when it has one).
struct TCase {
    const char* Name;
    std::function<TControl*(TForm*, TspSkinData*)> Make;
    std::function<int(TControl*)> Index;
    std::function<TBitmap*(TControl*)> Picture;
};

template <class T>
TControl* MakeOn(TForm* Form, TspSkinData* Data)
{
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(20, 40, 160, 60);
    c->SetSkinData(Data);
    return c;
}

class SkinDataFreedTest : public formtest::TFormTest {
protected:
    void SetUp() override
    {
        formtest::TFormTest::SetUp();
        RegisterSkinListsClasses();
    }
};

TEST_F(SkinDataFreedTest, ThePlatformControlsSkinnedClassesForgetItAtOnce)
{
    const TCase cases[] = {
        {"edit", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinEdit>(f, d); },
         [](TControl* c) { return static_cast<TspSkinEdit*>(c)->FIndex; },
         [](TControl* c) { return static_cast<TspSkinEdit*>(c)->Picture; }},
        {"memo", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinMemo>(f, d); },
         [](TControl* c) { return static_cast<TspSkinMemo*>(c)->FIndex; },
         [](TControl* c) { return static_cast<TspSkinMemo*>(c)->Picture; }},
        {"page control", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinPageControl>(f, d); },
         [](TControl* c) { return static_cast<TspSkinPageControl*>(c)->FIndex; },
         [](TControl* c) { return static_cast<TspSkinPageControl*>(c)->Picture; }},
        {"standard label", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinStdLabel>(f, d); },
         [](TControl* c) { return static_cast<TspSkinStdLabel*>(c)->FIndex; }, nullptr},
        {"link label", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinLinkLabel>(f, d); },
         [](TControl* c) { return static_cast<TspSkinLinkLabel*>(c)->FIndex; }, nullptr},
        {"button label", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinButtonLabel>(f, d); },
         [](TControl* c) { return static_cast<TspSkinButtonLabel*>(c)->FIndex; }, nullptr},
        {"bevel", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinBevel>(f, d); },
         [](TControl* c) { return static_cast<TspSkinBevel*>(c)->FIndex; }, nullptr},
        {"tree view", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinCustomTreeView>(f, d); },
         [](TControl* c) { return static_cast<TspSkinCustomTreeView*>(c)->FIndex; }, nullptr},
        {"list view", [](TForm* f, TspSkinData* d) { return MakeOn<TspSkinListView>(f, d); },
         [](TControl* c) { return static_cast<TspSkinListView*>(c)->FIndex; }, nullptr},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        MakeForm(100, 100, 400, 300);
        TspSkinData* data = LoadSkinNew();
        TControl* c = k.Make(Form, data);
        Pump();
        ASSERT_NE(k.Index(c), -1) << "skin-new has no piece for it";
        if (k.Picture)
            ASSERT_NE(k.Picture(c), nullptr);
        data->Free();
        Data = nullptr;
        // Nothing pumped or painted since: the notice alone did it.
        EXPECT_EQ(k.Index(c), -1);
        if (k.Picture)
            EXPECT_EQ(k.Picture(c), nullptr);
        c->SetBounds(c->Left() + 1, c->Top() + 1, c->Width() + 2, c->Height() + 2);
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated())
            RedrawWindow(w->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        EXPECT_EQ(k.Index(c), -1);
        delete Form;
        Form = nullptr;
        Pump();
    }
}

}  // namespace
