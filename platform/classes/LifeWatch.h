#pragma once
// Watches an object across a call that may free it. A user's handler may
// free whatever raised its event (a key handler freeing its edit or its
// form, a caption painter freeing the form component, a button's click
// closing and freeing its form): the raiser watches itself over the call,
// asks Gone() once it returns and, when it went, returns at once, reading
// nothing of itself.
//
// Watches live on the stack of the thread that raises the event; a
// component tells the watches on it as it is destroyed (TComponent's
// destructor), before anything of it is taken apart.
#include <utility>

class TObject;

class TLifeWatch {
public:
    explicit TLifeWatch(const TObject* Watched);
    ~TLifeWatch();
    TLifeWatch(const TLifeWatch&) = delete;
    TLifeWatch& operator=(const TLifeWatch&) = delete;

    // The watched object was destroyed since the watch began.
    bool Gone() const { return FGone; }

    // An object being destroyed: the watches on it are told.
    static void Ends(const TObject* Object);

private:
    const TObject* FWatched;
    bool FGone = false;
    TLifeWatch* FOuter;  // the watch begun before this one on this thread
};

// The one way the library raises a user's event: runs Handler (when one is
// set) with Args, the raiser watched over the call, and answers whether the
// raiser still lives. On false the caller returns at once, reading and
// writing nothing of the raiser. The handler is called through a copy, so
// freeing its holder inside it frees nothing the call still reads. An
// exception from the handler passes on; a raiser that must tidy up after one
// gives its own watch (the second form) and asks it in its catch.
template <class Handler, class... Args>
bool RaiseEvent(const TLifeWatch& Watch, const Handler& Event, Args&&... A)
{
    if (!Event)
        return !Watch.Gone();
    const Handler event = Event;
    event(std::forward<Args>(A)...);
    return !Watch.Gone();
}

template <class Handler, class... Args>
bool RaiseEvent(const TObject* Raiser, const Handler& Event, Args&&... A)
{
    const TLifeWatch watch(Raiser);
    return RaiseEvent(watch, Event, std::forward<Args>(A)...);
}
