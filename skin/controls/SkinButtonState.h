#pragma once
// The piece picture a push or speed button shows for its state, shared by
// the plain buttons and the menu buttons built on them.
#include "platform/rtl/Types.h"

// The pressed, hot or normal picture of Button's piece, a missing picture
// taken from the state before it (pressed from hot, hot from normal).
template <class TButton>
TRect ButtonStateSkinRect(const TButton& Button, bool APressed, bool AHot)
{
    auto empty = [](const TRect& R) { return R.right <= R.left || R.bottom <= R.top; };
    const TRect& normal = Button.SkinRect;
    const TRect& hot = empty(Button.ActiveSkinRect) ? normal : Button.ActiveSkinRect;
    const TRect& down = empty(Button.DownSkinRect) ? hot : Button.DownSkinRect;
    return APressed ? down : AHot ? hot : normal;
}
