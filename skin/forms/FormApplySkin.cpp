// Applying a skin to the form: frame objects from the skin's object list (or
// the default caption buttons), sizing the form to the skin, area links, and
// the two walks over the form's controls around a skin change.
#include "skin/forms/FormSkinner.h"
#include "platform/classes/LifeWatch.h"
#include "skin/forms/FrameValueObjects.h"

#include "platform/user/User.h"
#include "skin/controls/SkinBevels.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinLinkLabel.h"
#include "skin/controls/SkinListView.h"
#include "skin/controls/SkinTreeView.h"
#include "skin/core/SkinMessages.h"

#include <algorithm>
#include <functional>

namespace {

using TObjectMaker = std::function<TspActiveSkinObject*(TspFormSkinner*, TspDataSkinObject*)>;

template <class TData, class TObj>
std::pair<std::function<bool(TspDataSkinObject*)>, TObjectMaker> Row()
{
    return {[](TspDataSkinObject* d) { return dynamic_cast<TData*>(d) != nullptr; },
            [](TspFormSkinner* f, TspDataSkinObject* d) -> TspActiveSkinObject* { return new TObj(f, d); }};
}

// Data class to frame object class; the first matching row wins, so a more
// derived data class stands before its base.
const std::vector<std::pair<std::function<bool(TspDataSkinObject*)>, TObjectMaker>>& ObjectRows()
{
    static const std::vector<std::pair<std::function<bool(TspDataSkinObject*)>, TObjectMaker>> rows = {
        Row<TspDataSkinStdButton, TspSkinStdButtonObject>(),
        Row<TspDataSkinButton, TspSkinButtonObject>(),
        Row<TspDataSkinCaption, TspSkinCaptionObject>(),
        Row<TspDataUserObject, TspUserObject>(),
        Row<TspDataSkinTrackBar, TspSkinTrackBarObject>(),
        Row<TspDataSkinSwitch, TspSkinSwitchObject>(),
        Row<TspDataSkinFrameGaugeObject, TspSkinFrameGaugeObject>(),
        Row<TspDataSkinFrameRegulatorObject, TspSkinFrameRegulatorObject>(),
        Row<TspDataSkinAnimate, TspSkinAnimateObject>(),
        Row<TspDataSkinGauge, TspSkinGaugeObject>(),
        Row<TspDataSkinBitLabel, TspSkinBitLabelObject>(),
        Row<TspDataSkinLabel, TspSkinLabelObject>(),
    };
    return rows;
}

bool SkippedData(TspDataSkinObject* d)
{
    return dynamic_cast<TspDataSkinMainMenuItem*>(d) || dynamic_cast<TspDataSkinMenuItem*>(d) ||
           dynamic_cast<TspDataSkinMainMenuBarButton*>(d);
}

}  // namespace

void TspFormSkinner::ClearObjects()
{
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
    HideGlowLayers();
    // An object's event may be running: it is told its object goes.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
    ++FObjectListGeneration;
    AreaList.clear();
}

void TspFormSkinner::CreateSkinObjects()
{
    ClearObjects();
    if (!FSD)
        return;
    for (const auto& d : FSD->ObjectList) {
        if (SkippedData(d.get()))
            continue;
        for (const auto& [matches, make] : ObjectRows())
            if (matches(d.get())) {
                ObjectList.emplace_back(make(this, d.get()));
                break;
            }
    }
    CreateMainMenuItems();
}

void TspFormSkinner::CreateDefaultCaptionButtons()
{
    ClearObjects();
    const std::pair<const char*, TStdCommand> buttons[] = {{"closebutton", cmClose},   {"maxbutton", cmMaximize},
                                                           {"minbutton", cmMinimize},   {"rollupbutton", cmRollUp},
                                                           {"sysmenubutton", cmSysMenu}, {"traybutton", cmMinimizeToTray}};
    for (const auto& [name, command] : buttons) {
        auto b = std::make_unique<TspSkinStdButtonObject>(this, nullptr);
        b->IDName = name;
        b->Command = command;
        b->SkinRectInAPicture = true;
        b->SkinRect = b->ActiveSkinRect = b->DownRect = TRect(0, 0, 1, 1);
        b->ObjectRect = b->SkinRect;
        ObjectList.push_back(std::move(b));
    }
    UpdateCaptionButtons();
}

void TspFormSkinner::ResetObjectStates()
{
    for (auto& o : ObjectList)
        if (!dynamic_cast<TspSkinCaptionObject*>(o.get()))
            o->ResetState();
}

void TspFormSkinner::ApplyNativeBorderIcons()
{
    TBorderIcons icons;
    if (FBorderIcons.Contains(spforms::biSystemMenu) && !HideCaptionButtons)
        icons.Include(::biSystemMenu);
    if (FBorderIcons.Contains(spforms::biMinimize))
        icons.Include(::biMinimize);
    if (FBorderIcons.Contains(spforms::biMaximize))
        icons.Include(::biMaximize);
    FForm->SetBorderIcons(icons);
}

void TspFormSkinner::ForgetSkin()
{
    FSkinSupport = false;
    StopTimers();
    ClearObjects();
    // The skin data's other holders (controls of this form among them) may
    // not have been told yet: laying the form out now would lay them out on
    // the skin that is being destroyed.
    FForgottenSkinPending = true;
    if (FForm->HandleAllocated())
        PostMessage(FForm->Handle(), WM_SKINDATAFREED, 0, 0);
}

void TspFormSkinner::ApplySkin()
{
    FForgottenSkinPending = false;
    if (FUseRibbon)
        FSkinnableForm = false;
    OldActiveObject = ActiveObject = MouseCaptureObject = -1;
    OldActive = false;
    FSkinSupport = FSD && !FSD->Empty;
    // The custom buttons' OnActivateCustomObject, OnChangeClientRect as the
    // frame is laid out and OnActivate or OnDeActivate as the caption shows
    // its state may each free this component.
    const TLifeWatch watch(this);
    if (FSupportNCArea) {
        if (FSkinSupport && FSkinnableForm) {
            CreateSkinObjects();
            UpdateCaptionButtons();
            if (watch.Gone())
                return;
            InitLayerBorder();
        } else {
            InitLayerBorder();
            ClearObjects();
            FFormWidth = FormWidth();
            FFormHeight = FormHeight();
            UpdateWindowRegion(true);
        }
        if (FSkinnableForm) {
            if (!FForm->BorderIcons().Empty())
                FForm->SetBorderIcons(TBorderIcons{});
        } else {
            ApplyNativeBorderIcons();
        }
        FInChangeSkinData = true;
        const int mw = GetMinWidth(), mh = GetMinHeight();
        if (FormWidth() < mw && FormHeight() < mh)
            FForm->SetBounds(FForm->Left(), FForm->Top(), mw, mh);
        else if (FormHeight() < mh)
            FForm->SetHeight(mh);
        else if (FormWidth() < mw)
            FForm->SetWidth(mw);
        else
            NudgeFormWidth();
        // (a new size lays the frame out, raising OnChangeClientRect)
        if (watch.Gone())
            return;
        if (FRollUpState || FWindowState == wsMinimized) {
            if (FormHeight() != GetMinHeight())
                FForm->SetHeight(GetMinHeight());
            if (watch.Gone())
                return;
            if (FWindowState == wsMinimized && FormWidth() != GetMinWidth())
                FForm->SetWidth(GetMinWidth());
            if (watch.Gone())
                return;
        }
        FFormWidth = FormWidth();
        FFormHeight = FormHeight();
        if (FSkinSupport)
            UpdateSkinFrame(true);
        if (watch.Gone())
            return;
        if (FForm->HandleAllocated())
            RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
        if (FForm->FormStyle() == fsMDIForm)
            FillMDIChildren();
        // A maximized MDI child's caption shows in the main form's menu bar,
        // not on its own frame.
        UpdateActiveState(!(FForm->FormStyle() == fsMDIChild && FWindowState == wsMaximized));
        if (watch.Gone())
            return;
        MouseTimer->SetEnabled(FForm->HandleAllocated());
        if (!RaiseEvent(this, OnChangeSkinData, this))
            return;
        FInChangeSkinData = false;
    } else if (FSkinSupport) {
        // A roll-up the new skin has no picture for is undone.
        if (FRollUpState && (!FSD->FRollUpPicture || FSD->FRollUpPicture->Empty()))
            DropClientRollUp();
        if (watch.Gone())
            return;
        if (!FRollUpState)
            FitClientToSkin();
        if (watch.Gone())
            return;
        CreateSkinObjects();
        UpdateCaptionButtons();
        if (watch.Gone())
            return;
        InitLayerBorder();
        if (FRollUpState)
            ShapeClientRollUp();
        if (watch.Gone())
            return;
        FInChangeSkinData = true;
        if (!RaiseEvent(this, OnChangeSkinData, this))
            return;
        if (!FRollUpState && FSD->FPicture &&
            (SkinHasFramePoints() || (FForm->ClientWidth() == FSD->FPicture->Width() &&
                                      FForm->ClientHeight() == FSD->FPicture->Height())))
            UpdateSkinFrame(SkinHasFramePoints());
        if (watch.Gone())
            return;
        ArrangeObjects();
        LinkControlsToAreas();
        PlaceAreaControls();
        UpdateActiveState(true);
        if (watch.Gone())
            return;
        FInChangeSkinData = false;
        MouseTimer->SetEnabled(FForm->HandleAllocated());
    } else if (FRollUpState) {
        // Without a skin there is no roll-up picture: the hidden controls
        // come back and the form gets its height again.
        DropClientRollUp();
    }
    if (watch.Gone())
        return;
    if (!FRollUpState && FSupportNCArea) {
        if (ClientWidth > 0)
            FForm->SetClientWidth(ClientWidth);
        if (watch.Gone())
            return;
        if (ClientHeight > 0)
            FForm->SetClientHeight(ClientHeight);
        if (watch.Gone())
            return;
    }
    // The outer bounds kept before a skin or border switch are restored
    // once, around the border as it now stands.
    if (FForm->HandleAllocated() && IsWindowVisible(FForm->Handle())) {
        if (LayeredBorderEnabled())
            FollowFormWithBorder();
        ApplyOldFormBounds();
    }
    FOldFullBorder = -1;
}

void TspFormSkinner::LinkControlToArea(const std::string& AreaName, TControl* Control)
{
    if (!FSD || !Control)
        return;
    const int i = FSD->GetAreaIndex(AreaName);
    if (i < 0)
        return;
    const TspDataSkinArea& a = *FSD->AreaList[static_cast<std::size_t>(i)];
    if (spforms::Empty(a.AreaRect))
        return;
    Control->SetAlign(alNone);
    Control->FreeNotification(this);
    AreaList.push_back(TspAreaLink{Control, Control, a.AreaRect, a.UseAnchors, a.AnchorLeft, a.AnchorTop, a.AnchorRight,
                                   a.AnchorBottom});
}

void TspFormSkinner::UnLinkControlFromArea(TControl* Control)
{
    auto it = std::find_if(AreaList.begin(), AreaList.end(), [Control](const TspAreaLink& l) { return l.Control == Control; });
    if (it != AreaList.end())
        AreaList.erase(it);
}

void TspFormSkinner::LinkControlsToAreas()
{
    for (int i = 0; i < FForm->ControlCount(); ++i) {
        TControl* c = FForm->Controls(i);
        std::string area;
        if (auto* s = dynamic_cast<TspSkinControl*>(c))
            area = s->AreaName();
        else if (auto* g = dynamic_cast<TspGraphicSkinControl*>(c))
            area = g->AreaName();
        if (!area.empty())
            LinkControlToArea(area, c);
    }
}

TRect TspFormSkinner::CalcAreaRect(const TspAreaLink& Link)
{
    if (!Link.UseAnchors)
        return MapSkinRect(Link.AreaRect);
    const int dx = NewRBPoint.x - FSD->RBPoint.x, dy = NewRBPoint.y - FSD->RBPoint.y;
    TRect r = Link.AreaRect;
    if (Link.AnchorBottom) {
        if (Link.AnchorTop)
            r.bottom += dy;
        else
            r = spforms::Moved(r, 0, dy);
    }
    if (Link.AnchorRight) {
        if (Link.AnchorLeft)
            r.right += dx;
        else
            r = spforms::Moved(r, dx, 0);
    }
    return r;
}

void TspFormSkinner::PlaceAreaControls()
{
    const bool resizable = SkinHasFramePoints();
    for (const TspAreaLink& l : AreaList) {
        const TRect r = resizable ? CalcAreaRect(l) : l.AreaRect;
        l.Control->SetBounds(r.left, r.top, r.Width(), r.Height());
        if (auto* w = dynamic_cast<TWinControl*>(l.Control))
            w->Realign();
    }
}

void TspFormSkinner::FitClientToSkin()
{
    if (!FSD || !FSD->FPicture)
        return;
    const int pw = FSD->FPicture->Width(), ph = FSD->FPicture->Height();
    if (SkinHasFramePoints()) {
        if (MinWidth != 0 && MinHeight != 0)
            return;
        if (FForm->ClientWidth() < pw)
            FForm->SetClientWidth(pw);
        if (FForm->ClientHeight() < ph)
            FForm->SetClientHeight(ph);
    } else {
        if (FForm->ClientWidth() != pw)
            FForm->SetClientWidth(pw);
        if (FForm->ClientHeight() != ph)
            FForm->SetClientHeight(ph);
        Sizeable = false;
    }
}

void TspFormSkinner::NudgeFormWidth()
{
    const int w = FormWidth();
    if (w - 1 < GetMinWidth()) {
        FForm->SetWidth(w + 1);
        FForm->SetWidth(w);
    } else {
        FForm->SetWidth(w - 1);
        FForm->SetWidth(w);
    }
}

namespace {

// Serves one control of the change walk when it is of class T: only when its
// own skin data is the one that changed, or when the walk serves every control.
template <class T>
bool ServeChange(TControl* Control, TspSkinData* ASkinData)
{
    auto* c = dynamic_cast<T*>(Control);
    if (!c)
        return false;
    if (!ASkinData || c->SkinData() == ASkinData)
        c->ChangeSkinData();
    return true;
}

// The controls that reload their skin on a change; each is its own line of
// descent, so the first class that matches is the only one.
void ServeChangeWalk(TControl* Control, TspSkinData* ASkinData)
{
    if (ServeChange<TspGraphicSkinControl>(Control, ASkinData) || ServeChange<TspSkinControl>(Control, ASkinData) ||
        ServeChange<TspSkinStdLabel>(Control, ASkinData) || ServeChange<TspSkinLinkLabel>(Control, ASkinData) ||
        ServeChange<TspSkinButtonLabel>(Control, ASkinData) || ServeChange<TspSkinBevel>(Control, ASkinData) ||
        ServeChange<TspSkinCustomTreeView>(Control, ASkinData) ||
        ServeChange<TspSkinCustomListView>(Control, ASkinData))
        return;
    // Controls of later layers (edits, memos, page controls) take part
    // through their seam.
    if (auto* p = dynamic_cast<ISkinChangeParticipant*>(Control))
        if (!ASkinData || p->SkinDataForWalk() == ASkinData)
            p->ChangeSkinDataForWalk();
}

void ServeBeforeChangeWalk(TControl* Control, TspSkinData* ASkinData)
{
    if (auto* g = dynamic_cast<TspGraphicSkinControl*>(Control)) {
        if (!ASkinData || g->SkinData() == ASkinData)
            g->BeforeChangeSkinData();
    } else if (auto* s = dynamic_cast<TspSkinControl*>(Control)) {
        if (!ASkinData || s->SkinData() == ASkinData)
            s->BeforeChangeSkinData();
    } else if (auto* p = dynamic_cast<ISkinChangeParticipant*>(Control)) {
        if (!ASkinData || p->SkinDataForWalk() == ASkinData)
            p->BeforeChangeSkinDataForWalk();
    }
}

}  // namespace

// Serves Control, then its children in control order; windowed children are
// walked the same way. A control's new look may raise its owner's handlers
// (a grid's editor asks its cell again), which may free it: the walk goes
// on with the controls left.
void TspFormSkinner::WalkControls(TspSkinData* ASkinData, TControl* Control, bool Before)
{
    if (!Control)
        return;
    const TLifeWatch watch(Control);
    if (Before)
        ServeBeforeChangeWalk(Control, ASkinData);
    else
        ServeChangeWalk(Control, ASkinData);
    if (watch.Gone())
        return;
    if (auto* w = dynamic_cast<TWinControl*>(Control))
        for (int i = 0; i < w->ControlCount(); ++i) {
            const TLifeWatch child(w->Controls(i));
            WalkControls(ASkinData, w->Controls(i), Before);
            if (watch.Gone())
                return;
            // A child that went left its place to the next one.
            if (child.Gone())
                --i;
        }
}

void TspFormSkinner::BeforeChangeSkinDataWalk(TspSkinData* ASkinData, TControl* Control)
{
    WalkControls(ASkinData, Control, true);
}

void TspFormSkinner::ChangeSkinDataWalk(TspSkinData* ASkinData, TControl* Control)
{
    WalkControls(ASkinData, Control, false);
}
