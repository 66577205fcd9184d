/*
 * Owns GDI objects in one table and hands out their addresses as handles. Objects enter through
 * GdiRegister and are found through GdiLookup, which searches by address without touching the
 * memory behind the handle. Each GdiAddSelection needs a matching GdiReleaseSelection, as that
 * count decides whether DeleteObject erases an object at once or leaves it to the last release.
 * Stock objects are built on the first stock request and stay in the table.
 */
#include "platform/gdi/GdiObject.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Bitmaps.h"

#include <mutex>
#include <unordered_map>

namespace {

struct TObjectTable {
    // Recursive because GdiSetStockObject holds it while GdiMakeStock registers the new object,
    // which locks again.
    std::recursive_mutex Lock;
    std::unordered_map<const void*, std::unique_ptr<TGdiObject>> Objects;
    HGDIOBJ Stock[DC_PEN + 1] = {};
    // Excludes stock objects; an object waiting for its last release still counts.
    int NonStock = 0;
};

TObjectTable& Registry()
{
    // Never destroyed: objects may be released from static destructors of
    // other units after this one would have ended.
    static TObjectTable* registry = new TObjectTable;
    return *registry;
}

void MakeStockObjects(TObjectTable& r)
{
    auto brush = [](COLORREF c) { return std::make_unique<TGdiBrush>(BS_SOLID, c); };
    auto pen = [](DWORD style, COLORREF c) { return std::make_unique<TGdiPen>(style, 0, c, false); };
    r.Stock[WHITE_BRUSH] = GdiMakeStock(brush(RGB(255, 255, 255)), WHITE_BRUSH);
    r.Stock[LTGRAY_BRUSH] = GdiMakeStock(brush(RGB(192, 192, 192)), LTGRAY_BRUSH);
    r.Stock[GRAY_BRUSH] = GdiMakeStock(brush(RGB(128, 128, 128)), GRAY_BRUSH);
    r.Stock[DKGRAY_BRUSH] = GdiMakeStock(brush(RGB(64, 64, 64)), DKGRAY_BRUSH);
    r.Stock[BLACK_BRUSH] = GdiMakeStock(brush(RGB(0, 0, 0)), BLACK_BRUSH);
    r.Stock[NULL_BRUSH] = GdiMakeStock(std::make_unique<TGdiBrush>(BS_NULL, 0), NULL_BRUSH);
    r.Stock[WHITE_PEN] = GdiMakeStock(pen(PS_SOLID, RGB(255, 255, 255)), WHITE_PEN);
    r.Stock[BLACK_PEN] = GdiMakeStock(pen(PS_SOLID, RGB(0, 0, 0)), BLACK_PEN);
    r.Stock[NULL_PEN] = GdiMakeStock(pen(PS_NULL, 0), NULL_PEN);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                  SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
        r.Stock[i] = GdiMakeStock(std::make_unique<TGdiFontPlaceholder>(), i);
    r.Stock[DC_BRUSH] = GdiMakeStock(brush(RGB(255, 255, 255)), DC_BRUSH);
    r.Stock[DC_PEN] = GdiMakeStock(pen(PS_SOLID, 0), DC_PEN);
}

// Builds the stock objects once before returning the table. The building code registers through
// Registry, not through this function, since entering the same call_once again would block on
// itself.
TObjectTable& StockedRegistry()
{
    TObjectTable& r = Registry();
    static std::once_flag once;
    std::call_once(once, [&r] { MakeStockObjects(r); });
    return r;
}

} // namespace

HGDIOBJ GdiRegister(std::unique_ptr<TGdiObject> object)
{
    if (!object)
        return nullptr;
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    HGDIOBJ handle = object.get();
    if (!object->IsStock())
        ++r.NonStock;
    r.Objects.emplace(handle, std::move(object));
    return handle;
}

HGDIOBJ GdiMakeStock(std::unique_ptr<TGdiObject> object, int stockIndex)
{
    // The flag has to be set before registration, because GdiRegister counts objects without it in
    // NonStock.
    object->FStock = true;
    object->FStockIndex = stockIndex;
    return GdiRegister(std::move(object));
}

void GdiSetStockObject(int stockIndex, std::unique_ptr<TGdiObject> object)
{
    if (stockIndex < 0 || stockIndex > DC_PEN || !object)
        return;
    // Fetched before the lock is taken: stock creation locks the table itself, so waiting for it
    // with the lock held could deadlock with the creating thread. The defaults are also in place
    // by now and cannot overwrite the new object later.
    TObjectTable& r = StockedRegistry();
    std::lock_guard lock(r.Lock);
    // The previous stock object stays registered: DCs may still hold it.
    r.Stock[stockIndex] = GdiMakeStock(std::move(object), stockIndex);
}

TGdiObject* GdiLookup(HGDIOBJ handle, UINT objType)
{
    if (!handle)
        return nullptr;
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    auto it = r.Objects.find(handle);
    // An object deleted while selected stays usable until it is released.
    if (it == r.Objects.end())
        return nullptr;
    TGdiObject* obj = it->second.get();
    // Type 0 accepts anything, and a request for OBJ_PEN also accepts an extended pen, but not the
    // other way round.
    if (objType != 0 && obj->ObjType() != objType &&
        !(objType == OBJ_PEN && obj->ObjType() == OBJ_EXTPEN))
        return nullptr;
    return obj;
}

void GdiAddSelection(HGDIOBJ handle)
{
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    auto it = r.Objects.find(handle);
    if (it != r.Objects.end())
        ++it->second->SelectCount;
}

void GdiReleaseSelection(HGDIOBJ handle)
{
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    auto it = r.Objects.find(handle);
    if (it == r.Objects.end())
        return;
    TGdiObject* obj = it->second.get();
    if (obj->SelectCount > 0)
        --obj->SelectCount;
    // Completes a DeleteObject that found the object selected. With two selections, the delete
    // only marks it and the releases take the count from 2 to 1 to 0, where it is erased and
    // leaves NonStock.
    if (obj->SelectCount == 0 && obj->DeletePending) {
        --r.NonStock;
        r.Objects.erase(it);
    }
}

int GdiLiveObjectCount()
{
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    return r.NonStock;
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index > DC_PEN)
        return nullptr;
    TObjectTable& r = StockedRegistry();
    std::lock_guard lock(r.Lock);
    return r.Stock[index];
}

BOOL DeleteObject(HGDIOBJ handle)
{
    TObjectTable& r = Registry();
    std::lock_guard lock(r.Lock);
    auto it = r.Objects.find(handle);
    if (it == r.Objects.end() || it->second->DeletePending)
        return FALSE_;
    TGdiObject* obj = it->second.get();
    // Reports success but leaves the object in place, so the handle in the Stock array stays
    // valid.
    if (obj->IsStock())
        return TRUE_;
    if (obj->SelectCount > 0) {
        // A bitmap selected into a DC cannot be deleted; other objects are
        // released when the DC lets go of them.
        if (obj->ObjType() == OBJ_BITMAP)
            return FALSE_;
        obj->DeletePending = true;
        return TRUE_;
    }
    --r.NonStock;
    r.Objects.erase(it);
    return TRUE_;
}

int GetObject(HGDIOBJ handle, int size, void* buffer)
{
    TGdiObject* obj = GdiLookup(handle);
    if (!obj || size < 0)
        return 0;
    return obj->GetObjectData(size, buffer);
}

DWORD GetObjectType(HGDIOBJ handle)
{
    if (TGdiObject* obj = GdiLookup(handle))
        return obj->ObjType();
    // Handles not in the object table are tried as device contexts; 0 means neither lookup knows
    // the handle.
    if (TDeviceContext* dc = TDeviceContext::FromHandle(static_cast<HDC>(handle)))
        return dc->IsMemoryDC() ? OBJ_MEMDC : OBJ_DC;
    return 0;
}
