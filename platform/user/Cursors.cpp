/*
 * Keeps the cursor records behind HCURSOR handles, along with the current cursor and the show
 * count. A handle is the record's address, and it counts as valid only while that address is in
 * the Live set. LoadCursor shares one record per standard id, while LoadCursorFromFile makes a new
 * one that DestroyCursor frees. One lock guards all of this state, and it is released before the
 * back-end hears of a change, since the back-end may call GetCursor, which takes the same lock.
 */
#include "platform/user/Cursors.h"

#include "platform/classes/FileIO.h"
#include "platform/gdi/IconFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/user/Backend.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

struct TCursorRec {
    TCursorInfo Info;
};

// Standard owns the shared records; those from files are held only by their address in Live until
// DestroyCursor deletes them.
struct TCursorState {
    std::mutex Lock;
    std::vector<std::unique_ptr<TCursorRec>> Standard;
    std::set<TCursorRec*> Live;
    HCURSOR Current = nullptr;
    int ShowCount = 0;
};

TCursorState& Cursors()
{
    // Allocated once and not freed, so cursor calls made while other statics are being destroyed
    // still find it.
    static auto* s = new TCursorState;
    return *s;
}

HCURSOR ToHandle(TCursorRec* r)
{
    return reinterpret_cast<HCURSOR>(r);
}

// The caller must hold the lock. The handle is only compared with known addresses, so a stale or
// made-up one gives nullptr without being read.
TCursorRec* Lookup(HCURSOR h)
{
    auto* r = reinterpret_cast<TCursorRec*>(h);
    return Cursors().Live.count(r) ? r : nullptr;
}

bool IsStandard(TCursorRec* r)
{
    return r->Info.StandardId != 0;
}

// Tells the back-end; called without the cursors' lock held.
void PointerChanged()
{
    if (IWindowBackend* b = UserBackend())
        b->PointerShapeChanged();
}

} // namespace

HCURSOR LoadCursor(HINSTANCE, const char* name)
{
    // The name is not a string but a number carried in the pointer, so it must not be
    // dereferenced.
    auto id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    static const int known[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643,
                                32644, 32645, 32646, 32648, 32649, 32650, 32651};
    bool ok = false;
    for (int k : known)
        ok = ok || k == id;
    if (!ok)
        return nullptr;
    TCursorState& s = Cursors();
    std::lock_guard lock(s.Lock);
    for (auto& r : s.Standard)
        if (r->Info.StandardId == id)
            return ToHandle(r.get());
    auto r = std::make_unique<TCursorRec>();
    r->Info.StandardId = id;
    r->Info.Size = SIZE{32, 32};
    if (id == 32513)
        r->Info.HotSpot = POINT{16, 16};
    s.Live.insert(r.get());
    s.Standard.push_back(std::move(r));
    return ToHandle(s.Standard.back().get());
}

HCURSOR LoadCursorFromFile(const char* fileName, std::string* error)
{
    auto fail = [&](const std::string& why) -> HCURSOR {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!fileName || !*fileName)
        return fail("no file name");
    // Only a regular file is read: a named pipe would hold the open.
    std::unique_ptr<FILE, int (*)(FILE*)> f(nullptr, &std::fclose);
    try {
        const int fd = tarnello::classes::OpenRegularFile(fileName, O_RDONLY | O_CLOEXEC);
        f.reset(::fdopen(fd, "rb"));
        // When fdopen fails, f owns nothing and the descriptor has to be closed by hand; otherwise
        // closing f closes it.
        if (!f)
            ::close(fd);
    } catch (const Exception& ex) {
        return fail(ex.Message());
    }
    if (!f)
        return fail("the cursor file cannot be opened");
    std::vector<std::uint8_t> data;
    unsigned char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        // Checked before the block is added, so data does not grow beyond 16 MiB.
        if (data.size() + n > (16u << 20))
            return fail("the cursor file is too large");
        data.insert(data.end(), buf, buf + n);
    }
    auto r = std::make_unique<TCursorRec>();
    try {
        TIconDirectory dir = ReadIconDirectory(data);
        if (!dir.IsCursor || dir.Entries.empty())
            return fail("not a cursor file");
        // A file may hold several pictures; the one judged best for 32 by 32 is taken, and Size
        // then follows the decoded picture.
        const TIconEntry& e = dir.Entries[BestIconEntry(dir, 32, 32)];
        r->Info.Image = DecodeIconEntry(data, e);
        r->Info.HotSpot = POINT{e.HotSpot.x, e.HotSpot.y};
        r->Info.Size = SIZE{r->Info.Image.Width, r->Info.Image.Height};
    } catch (const Exception& ex) {
        return fail(ex.Message());
    }
    // In a 32 by 32 picture the hot spot may run from 0 to 31. A picture with no width or height
    // fails here too.
    if (r->Info.HotSpot.x < 0 || r->Info.HotSpot.y < 0 || r->Info.HotSpot.x >= r->Info.Size.cx ||
        r->Info.HotSpot.y >= r->Info.Size.cy)
        return fail("the cursor's hot spot lies outside its picture");
    r->Info.FileName = fileName;
    TCursorState& s = Cursors();
    std::lock_guard lock(s.Lock);
    TCursorRec* raw = r.release();
    s.Live.insert(raw);
    return ToHandle(raw);
}

BOOL DestroyCursor(HCURSOR cursor)
{
    TCursorState& s = Cursors();
    std::unique_lock lock(s.Lock);
    TCursorRec* r = Lookup(cursor);
    if (!r)
        return FALSE_;
    // Standard cursors are shared by their callers, so destroying one succeeds but leaves it in
    // place.
    if (IsStandard(r))
        return TRUE_;
    // Out of Live first: once the lock is dropped below, no other thread can look the record up or
    // make it current again before it is deleted.
    s.Live.erase(r);
    const bool wasCurrent = s.Current == cursor;
    if (wasCurrent) {
        s.Current = nullptr;
        lock.unlock();
        PointerChanged();
    }
    delete r;
    return TRUE_;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    TCursorState& s = Cursors();
    HCURSOR old;
    {
        std::lock_guard lock(s.Lock);
        old = s.Current;
        // Null is accepted and means no cursor. An unknown handle changes nothing, and the caller
        // gets the current cursor back.
        if (!cursor || Lookup(cursor))
            s.Current = cursor;
        if (s.Current == old)
            return old;
    }
    PointerChanged();
    return old;
}

HCURSOR GetCursor()
{
    TCursorState& s = Cursors();
    std::lock_guard lock(s.Lock);
    return s.Current;
}

int ShowCursor(BOOL show)
{
    TCursorState& s = Cursors();
    int count;
    {
        std::lock_guard lock(s.Lock);
        s.ShowCount += show ? 1 : -1;
        // Copied under the lock, so the test and the result below belong to this call even if
        // another thread changes the count.
        count = s.ShowCount;
    }
    // The pointer shows from 0 upwards, so the steps from 0 to -1 and from -1 to 0 are the ones
    // that change it.
    if (count == 0 || count == -1)  // the pointer came or went
        PointerChanged();
    return count;
}

bool CursorShowing()
{
    TCursorState& s = Cursors();
    std::lock_guard lock(s.Lock);
    // Both are needed: at the start the count is 0, yet nothing shows until a cursor is set.
    return s.ShowCount >= 0 && s.Current;
}

bool GetCursorDescription(HCURSOR cursor, TCursorInfo* info)
{
    TCursorState& s = Cursors();
    std::lock_guard lock(s.Lock);
    TCursorRec* r = Lookup(cursor);
    if (!r)
        return false;
    // The description is copied under the lock, so it outlives the cursor. A null info only asks
    // whether the handle is valid.
    if (info)
        *info = r->Info;
    return true;
}
