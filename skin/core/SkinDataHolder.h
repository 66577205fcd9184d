#pragma once
// How anything that keeps pieces of a skin data holds it. A control, a menu
// level, a hint, a drop-down or the images menu's grid takes pictures, piece
// records and values from one skin data; it holds that skin data by a row
// with its free notice (HoldSkinData) and, in its Notification, lets go of
// every piece at once when the skin data leaves (SkinDataLeaves). The notice
// comes from inside the skin data's destruction, one holder after another:
// forgetting then, and not on a later message or showing, leaves nothing
// that a paint, a new size or a click in between could read. Forgetting lays
// nothing out: the skin data's other holders may not have been told yet.
#include "platform/classes/ComponentLinks.h"
#include "skin/core/SkinData.h"

// Points Row at Value and asks for the notice that clears it.
inline void HoldSkinData(TComponent* Self, TspSkinData*& Row, TspSkinData* Value)
{
    SetComponentReference(Self, Row, Value);
}

// For the holder's Notification: when AComponent is the skin data Row holds
// and it leaves (freed, or gone to another owner), Row is cleared and Forget
// runs at once; answers whether it did.
template <class TForget>
bool SkinDataLeaves(TComponent* AComponent, TOperation Operation, TspSkinData*& Row, TForget&& Forget)
{
    if (Operation != opRemove || !Row || AComponent != static_cast<TComponent*>(Row))
        return false;
    Row = nullptr;
    Forget();
    return true;
}
