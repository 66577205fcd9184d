/*
 * Builds the borderless picker window from a stored text description and passes its events on to a
 * TProfilePicker, which decides what they do. The description and DeclarePublished share their
 * control and handler names, and FormCreate makes the picker from the controls bound that way, so
 * it has to run before a show, hide or key event arrives. The window owns the picker and the arrow
 * pictures, and it hides on Esc or when it is deactivated.
 */
#include "app/windows/ProfilePickerForm.h"

#include "app/core/AppData.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/lists/SkinLists.h"

Tproform* proform = nullptr;

Tproform::Tproform(TComponent* AOwner) : TForm(AOwner)
{
    if (!proform)
        proform = this;
}

Tproform::~Tproform()
{
    // The picker holds plain pointers to the grids, the timer and the arrow pictures, so it goes
    // first, while all of them still exist.
    FPicker.reset();
    if (proform == this)
        proform = nullptr;
}

std::string_view Tproform::FormDescription()
{
    // A control or handler renamed here must be renamed in DeclarePublished too. Across the 500
    // pixels, the categories take 1 to 146, the divider 147 and the presets 148 to 498; the scroll
    // bar, 16 wide from 483, lies over the presets' right edge.
    return R"(object proform: Tproform
  Left = 300
  Top = 200
  BorderStyle = bsNone
  ClientWidth = 500
  ClientHeight = 470
  Visible = False
  OnCreate = FormCreate
  OnShow = FormShow
  OnHide = FormHide
  OnDeactivate = FormDeactivate
  KeyPreview = True
  OnKeyDown = FormKeyDown
  object Shape1: TShape
    Left = 0
    Top = 0
    Width = 500
    Height = 470
    Align = alClient
  end
  object Shape2: TShape
    Left = 147
    Top = 1
    Width = 1
    Height = 468
    Anchors = [akLeft, akTop, akBottom]
  end
  object sgProfiles: TspSkinStringGrid
    Left = 1
    Top = 1
    Width = 146
    Height = 468
    Anchors = [akLeft, akTop, akBottom]
  end
  object sgFormats: TspSkinStringGrid
    Left = 148
    Top = 1
    Width = 351
    Height = 468
    Anchors = [akLeft, akTop, akBottom]
    VScrollBar = spSkinScrollBar1
  end
  object spSkinScrollBar1: TspSkinScrollBar
    Left = 483
    Top = 1
    Width = 16
    Height = 468
    Anchors = [akTop, akRight, akBottom]
    Visible = False
    SkinDataName = 'vscrollbar'
    Kind = sbVertical
    SmallChange = 4
    LargeChange = 4
  end
  object ProfileChangeDelayTimer: TTimer
    Enabled = False
    Interval = 500
  end
end
)";
}

void Tproform::RegisterClasses()
{
    // The next call needs its leading :: because inside the class the member of the same name
    // hides the global one.
    RegisterSkinListsClasses();
    ::RegisterClasses<TShape, TTimer, TspSkinScrollBar>();
}

void Tproform::DeclarePublished(TPublisher<Tproform>& P)
{
    P.Member("Shape1", &Tproform::Shape1);
    P.Member("Shape2", &Tproform::Shape2);
    P.Member("sgProfiles", &Tproform::sgProfiles);
    P.Member("sgFormats", &Tproform::sgFormats);
    P.Member("spSkinScrollBar1", &Tproform::spSkinScrollBar1);
    P.Member("ProfileChangeDelayTimer", &Tproform::ProfileChangeDelayTimer);
    P.Handler("FormCreate", &Tproform::FormCreate);
    P.Handler("FormShow", &Tproform::FormShow);
    P.Handler("FormHide", &Tproform::FormHide);
    P.Handler("FormDeactivate", &Tproform::FormDeactivate);
    P.Handler("FormKeyDown", &Tproform::FormKeyDown);
}

void Tproform::FormCreate(TObject*)
{
    // TColor keeps red in the lowest byte, so this is red 6C, green 9D, blue CC.
    const TColor frame = static_cast<TColor>(0xCC9D6C);
    Shape1->Brush()->SetColor(clWhite);
    Shape1->Pen()->SetColor(frame);
    Shape2->Pen()->SetColor(frame);
    FPicker = std::make_unique<TProfilePicker>(sgProfiles, sgFormats, ProfileChangeDelayTimer);
    FPicker->SetUpGrids();
    // Missing arrow pictures leave the rows without arrows.
    const std::string folder = App().ProgramFolder + "skin-new/";
    // The picture stays owned by the member passed as pic; the picker only borrows the graphic
    // returned.
    auto load = [&](std::unique_ptr<TPicture>& pic, const char* name) -> TGraphic* {
        pic = std::make_unique<TPicture>();
        try {
            pic->LoadFromFile(folder + name);
        } catch (const Exception&) {
            return nullptr;
        }
        return pic->Graphic();
    };
    FPicker->imgArrow = load(FArrow, "imgarrow.png");
    FPicker->imgArrowOver = load(FArrowOver, "imgarrow_over.png");
}

void Tproform::FormShow(TObject* Sender) { FPicker->FormShow(Sender); }

void Tproform::FormHide(TObject* Sender) { FPicker->FormHide(Sender); }

void Tproform::FormDeactivate(TObject*) { HidePicker(); }

void Tproform::HidePicker()
{
    Hide();
    // SetFocus raises an exception on a control that cannot take the focus, hence the CanFocus
    // test.
    if (ReturnFocusTo && ReturnFocusTo->CanFocus())
        ReturnFocusTo->SetFocus();
}

void Tproform::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_ESCAPE) {
        Key = 0;
        HidePicker();
        return;
    }
    // KeyPreview brings keys here before the focused grid; zeroing a used one keeps the grid from
    // acting on it as well.
    if (FPicker->KeyDown(Key))
        Key = 0;
}
