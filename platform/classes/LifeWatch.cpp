#include "platform/classes/LifeWatch.h"

namespace {

// The innermost watch of this thread; watches nest with the calls they span.
thread_local TLifeWatch* tInnermost = nullptr;

}  // namespace

TLifeWatch::TLifeWatch(const TObject* Watched) : FWatched(Watched), FOuter(tInnermost) { tInnermost = this; }

TLifeWatch::~TLifeWatch() { tInnermost = FOuter; }

void TLifeWatch::Ends(const TObject* Object)
{
    for (TLifeWatch* w = tInnermost; w; w = w->FOuter)
        if (w->FWatched == Object)
            w->FGone = true;
}
