#pragma once
// The hourglass while a control reads a folder: the pointer it replaced
// comes back when the guard goes, on every road out (an empty or unreadable
// folder, an error raised by a handler). Guards nest: the outermost one
// puts the first pointer back.
#include "platform/gui/Forms.h"

class TBusyCursor {
public:
    TBusyCursor() : FOld(Screen ? Screen->Cursor() : crDefault)
    {
        if (Screen)
            Screen->SetCursor(crHourGlass);
    }
    ~TBusyCursor()
    {
        if (Screen)
            Screen->SetCursor(FOld);
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursor FOld;
};
