#pragma once
// How a component holds another one: the rows (fields) that point at other
// components, and the two-way links between partner controls. Every holder
// clears a row in Notification(opRemove) when the component it points at is
// freed; these helpers keep the free notices that make that happen.
//
// A notice is never dropped when a row lets go: another row of the same
// holder (a base class's popup menu and a subclass's skin popup menu, a form
// skinner's skin data and menus skin data) may hold the same component and
// must still hear of its end. The notice goes when either component is freed;
// a notice about a component the holder no longer holds finds nothing to
// clear.
#include "platform/classes/Component.h"

// Points Field at Value and asks for the notice that clears it when the
// component goes away.
template <class T>
void SetComponentReference(TComponent* Self, T*& Field, T* Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}

// Links Self to a partner of another kind (nullptr unlinks), the same from
// either side: the old partner's back-link is cleared; a new partner linked
// elsewhere leaves that control first, so no link is ever one-way and the
// former control's end can never clear the new link; the new partner gets a
// back-link and a free notice both ways. Returns whether the link changed.
template <class TSelf, class TPartner>
bool LinkComponentPartner(TSelf* Self, TPartner* TSelf::*Link, TSelf* TPartner::*BackLink, TPartner* Value)
{
    TPartner* old = Self->*Link;
    if (Value == old)
        return false;
    if (old) {
        Self->*Link = nullptr;
        if (old->*BackLink == Self)
            old->*BackLink = nullptr;
    }
    if (!Value)
        return true;
    if (TSelf* previous = Value->*BackLink; previous && previous != Self) {
        if (previous->*Link == Value)
            previous->*Link = nullptr;
        Value->*BackLink = nullptr;
    }
    Self->*Link = Value;
    Value->*BackLink = Self;
    Value->FreeNotification(Self);
    return true;
}

// Takes back a handler (an event or a window procedure) that Self put on
// another component: Slot goes back to Previous only while it still holds
// Ours, so whatever was set there since stays. A holder lets go of what it
// bound this way whenever it lets go of the component, not only at its own
// end, so the component never calls into a holder that is gone. Returns
// whether the handler was still ours.
template <class TEvent>
bool ReleaseBoundHandler(TEvent& Slot, const TEvent& Ours, const TEvent& Previous = TEvent{})
{
    if (!(Slot == Ours))
        return false;
    Slot = Previous;
    return true;
}
