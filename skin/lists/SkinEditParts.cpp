/*
 * Gives text boxes and the controls around them their shared helpers: picking a skin's pictures
 * and button pieces, painting small buttons, refusing edits, forwarding presses and running the
 * context menu. The menu is the part with state: ShowEditContextMenu frees the caller's old menu,
 * has a new one built, and pops it up either through the skinner of the outermost form or through
 * the window system. The caller's pointer is the menu's only owner, so the caller has to give it
 * back to FreeEditContextMenu. Menu items carry the bare address of the edit, which must outlive
 * them.
 */
#include "skin/lists/SkinEditParts.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/user/Desktop.h"
#include "platform/user/Messages.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"

// The bitmap stays owned by the skin data's list, so the pointer is good only as long as that
// entry is.
TBitmap* SkinPictureAt(const TspSkinData& Data, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Data.FActivePictures.size()))
        return nullptr;
    return Data.FActivePictures[static_cast<std::size_t>(Index)].get();
}

void StoredChildrenExcept(TWinControl* Self, const TGetChildProc& Proc, TComponent* Root, const TControl* Inner)
{
    // A child with another owner than Root is skipped too: the root being stored writes only what
    // it owns itself.
    for (int i = 0; i < Self->ControlCount(); ++i)
        if (Self->Controls(i) != Inner && Self->Controls(i)->Owner() == Root)
            Proc(Self->Controls(i));
}

void DrawFlatButton(TCanvas* C, const TRect& R, bool Down, bool Hot)
{
    // The pressed fill needs Down and Hot together; a button held down with the pointer off it is
    // drawn as at rest. The frame is what the second, smaller fill leaves: for R (0,0,20,20) the
    // inside is (1,1,19,19).
    const TColor frame = Hot ? TColor(0x800000) : clBtnShadow;
    const TColor fill = Hot && Down ? TColor(0xB59385) : Hot ? TColor(0xD2BDB6) : clBtnFace;
    C->Brush()->SetColor(frame);
    C->FillRect(R);
    C->Brush()->SetColor(fill);
    C->FillRect(TRect(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1));
}

TspDataSkinButtonControl* FindButtonPiece(TspSkinData* Data, std::initializer_list<const char*> Names)
{
    // The order of Names is the order of preference. An entry that exists but is of another kind
    // does not end the search; the next name is tried.
    for (const char* name : Names) {
        int index = -1;
        if (auto* p = FindPieceOf<TspDataSkinButtonControl>(Data, name, index))
            return p;
    }
    return nullptr;
}

void DrawButtonPiece(TspSkinData& Data, const TspDataSkinButtonControl& Piece, TCanvas* C, const TRect& R, bool Down,
                     bool Hot, bool Enabled, TColor& GlyphColor)
{
    const int w = R.right - R.left, h = R.bottom - R.top;
    if (w <= 0 || h <= 0)
        return;
    TRect part = Piece.SkinRect;
    // The colour is set before the picture is looked up, so the caller gets one even when the skin
    // has no picture to draw. With an empty R it is left as it was.
    GlyphColor = Enabled ? Piece.FontColor : Piece.DisabledFontColor;
    const TRect active = IsEmptyRect(Piece.ActiveSkinRect) ? Piece.SkinRect : Piece.ActiveSkinRect;
    if (Down && Hot) {
        part = IsEmptyRect(Piece.DownSkinRect) ? active : Piece.DownSkinRect;
        GlyphColor = Piece.DownFontColor;
    } else if (Hot) {
        part = active;
        GlyphColor = Piece.ActiveFontColor;
    }
    TspSkinPieceGeometry g;
    g.CopyFromPiece(Piece, Data);
    if (!g.Picture || IsEmptyRect(part))
        return;
    int fw = w, fh = h;
    g.FitSize(true, fw, fh);
    TBitmap B;
    B.SetSize(w, h);
    g.Compose(&B, g.Picture, part, w, h, true);
    C->Draw(R.left, R.top, &B);
}

bool IsTextChangingMessage(const TMessage& Message)
{
    // Backspace and the control characters for cut and paste arrive as WM_CHAR and are refused
    // there. Delete makes no character, so it has to be caught as a key; the other keys pass,
    // which keeps the arrows moving the caret.
    switch (Message.Msg) {
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        return true;
    case WM_KEYDOWN:
        return Message.WParam == VK_DELETE;
    case WM_CHAR:
        return Message.WParam != 3;  // the copy key still copies
    default:
        return false;
    }
}

namespace {

struct TMenuText {
    const char* Key;
    const char* BuiltIn;
};
// BuildEditContextMenu picks the texts by position, 0 for Undo up to 5 for Select All, so a new
// entry in the middle shifts the captions of those after it.
constexpr TMenuText kTexts[] = {{"EDIT_UNDO", "Undo"},     {"EDIT_CUT", "Cut"},        {"EDIT_COPY", "Copy"},
                                {"EDIT_PASTE", "Paste"},   {"EDIT_DELETE", "Delete"}, {"EDIT_SELECTALL", "Select All"}};

using TEditAction = void (*)(TCustomEdit*);

// A null Action leaves the item without a click handler, as the "-" separators are.
void AddItem(TMenuItem* Root, TComponent* Owner, TCustomEdit* Edit, const std::string& Caption, bool Enabled,
             TEditAction Action)
{
    auto* item = new TMenuItem(Owner);
    item->SetCaption(Caption);
    item->SetEnabled(Enabled);
    if (Action) {
        // The action is the handler's context and the edit the item's tag.
        item->SetTag(reinterpret_cast<std::intptr_t>(Edit));
        item->OnClick = TNotifyEvent::Bind(reinterpret_cast<void*>(Action), +[](void* act, TObject* Sender) {
            auto* it = static_cast<TMenuItem*>(Sender);
            reinterpret_cast<TEditAction>(act)(reinterpret_cast<TCustomEdit*>(it->Tag()));
        });
    }
    Root->Add(item);
}

}  // namespace

namespace {

// The form component of the control's outermost form, or null.
TspFormSkinner* OuterFormSkinner(TControl* Control, TCustomForm** Form = nullptr)
{
    // A form may sit inside another form as a child; the climb goes on until a form without a
    // parent is reached, since that one carries the skinned frame and menus.
    TCustomForm* form = GetParentForm(Control);
    while (form && form->Parent())
        form = GetParentForm(form->Parent());
    if (Form)
        *Form = form;
    return form ? FindFormSkinner(form) : nullptr;
}

}  // namespace

// The items are owned by the menu and go with it. The result is really a TspSkinPopupMenu, and
// ShowEditContextMenu casts it back to that without a check.
TPopupMenu* BuildEditContextMenu(TComponent* Owner, TCustomEdit* Edit, const TEditMenuState& State,
                                 const TspResourceStrData* Strings)
{
    auto caption = [&](int i) { return Strings ? Strings->GetResStr(kTexts[i].Key) : std::string(kTexts[i].BuiltIn); };
    auto* menu = new TspSkinPopupMenu(Owner);
    TMenuItem* root = menu->Items();
    AddItem(root, menu, Edit, caption(0), State.CanUndo, [](TCustomEdit* e) { e->Undo(); });
    AddItem(root, menu, Edit, "-", true, nullptr);
    AddItem(root, menu, Edit, caption(1), State.HasSelection && !State.ReadOnly,
            [](TCustomEdit* e) { e->CutToClipboard(); });
    AddItem(root, menu, Edit, caption(2), State.HasSelection, [](TCustomEdit* e) { e->CopyToClipboard(); });
    AddItem(root, menu, Edit, caption(3), State.ClipboardHasText && !State.ReadOnly,
            [](TCustomEdit* e) { e->PasteFromClipboard(); });
    AddItem(root, menu, Edit, caption(4), State.HasSelection && !State.ReadOnly,
            [](TCustomEdit* e) { e->ClearSelection(); });
    AddItem(root, menu, Edit, "-", true, nullptr);
    AddItem(root, menu, Edit, caption(5), State.SelectAllEnabled, [](TCustomEdit* e) { e->SelectAll(); });
    return menu;
}

void FreeEditContextMenu(TPopupMenu*& Menu, bool OwnerGoing)
{
    if (!Menu)
        return;
    // The caller's pointer is cleared before the menu goes, so code run by the freeing finds no
    // menu there. An owner that is going needs the immediate delete, as the items still hold the
    // edit's address.
    TPopupMenu* menu = Menu;
    Menu = nullptr;
    if (Application && !OwnerGoing)
        Application->DeferFree(menu);
    else
        delete menu;
}

void ShowEditContextMenu(TPopupMenu*& Menu, TCustomEdit* Edit, const TEditMenuState& State,
                         const TspResourceStrData* Strings, LPARAM LParam)
{
    FreeEditContextMenu(Menu, false);
    Menu = BuildEditContextMenu(nullptr, Edit, State, Strings);
    const TPoint p = ContextMenuPoint(Edit, LParam);
    // Through the form's skinned menus where its form component has them
    // (the edit then hears WM_SKINMENUCOMMAND after a command), else the
    // window system's own.
    TCustomForm* form = nullptr;
    TspFormSkinner* skinner = OuterFormSkinner(Edit, &form);
    auto* skinned = static_cast<TspSkinPopupMenu*>(Menu);
    if (skinner && skinner->SkinMenu && (skinner->MenusSkinData() || skinner->SkinData())) {
        skinned->SetComponentForm(form);
        skinned->Popup2(Edit, p.x, p.y);
    } else {
        Menu->TPopupMenu::Popup(p.x, p.y);
    }
}

TPoint ContextMenuPoint(TControl* Control, LPARAM LParam)
{
    const int x = GET_X_LPARAM(LParam), y = GET_Y_LPARAM(LParam);
    if (x < 0 || y < 0)
        return Control->ClientToScreen(TPoint(Control->Width() / 2, Control->Height() / 2));
    return TPoint(x, y);
}

bool PassPressToField(TWinControl* Field, TMessage& Message)
{
    if (!Field || !Field->HandleAllocated() || !IsWindowVisible(Field->Handle()) || !Field->Enabled())
        return false;
    // From here x and y are in the field's coordinates: with the field at (22,3), a press at
    // (30,8) becomes (8,5). The right and bottom edges are already outside.
    const int x = GET_X_LPARAM(Message.LParam) - Field->Left(), y = GET_Y_LPARAM(Message.LParam) - Field->Top();
    if (x < 0 || y < 0 || x >= Field->Width() || y >= Field->Height())
        return false;
    // The focus comes first, so the field already has it when the press sets the caret.
    if (!Field->Focused())
        Field->SetFocus();
    Message.Result = SendMessage(Field->Handle(), Message.Msg, Message.WParam,
                                 MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

const TspResourceStrData* FormStringTable(TControl* Control)
{
    TspFormSkinner* skinner = OuterFormSkinner(Control);
    if (!skinner || !skinner->SkinData())
        return nullptr;
    return skinner->SkinData()->ResourceStrData();
}
