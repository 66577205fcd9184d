/*
 * Keeps items by index in sections that are made when first written, so a wide index range with
 * few items stays cheap. The string list puts each cell in a heap item and hands the bare pointer
 * to the pointer list, which stores it in the sectioned array; only the string list deletes items.
 * Writes go through the array so that its high bound and its one-entry read cache stay right, and
 * the list count comes from that bound or from shifts. Loading uses the same Insert as other
 * callers.
 */
#include "skin/lists/SparseLists.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

namespace {
[[noreturn]] void ListError(const char* Message) { throw EListError(Message); }
}  // namespace

// ---- TSparsePointerArray ----------------------------------------------------

TSparsePointerArray::TSparsePointerArray(TSPAQuantum Quantum)
    : indexMask(Quantum == SPASmall ? 15 : 255),
      secShift(Quantum == SPASmall ? 4 : 8),
      FSectionSize(Quantum == SPASmall ? 16 : 256)
{
}

TSparsePointerArray::~TSparsePointerArray() = default;

// Counts the sections made, not those in use: a section whose items were all cleared stays until
// the array is replaced.
int TSparsePointerArray::SectionCount() const
{
    return static_cast<int>(std::count_if(secDir.begin(), secDir.end(), [](const auto& s) { return s != nullptr; }));
}

void* TSparsePointerArray::ReadSlot(int Index)
{
    // Repeated reads of one index skip the directory. Empty results are cached too, so a later
    // write has to drop the entry.
    if (Index == cachedIndex)
        return cachedPointer;
    void* value = nullptr;
    if (Index >= 0) {
        // With 16-slot sections index 40 is section 40 >> 4 = 2, slot 40 & 15 = 8. A section never
        // made reads as empty and is not made by reading.
        const std::size_t section = static_cast<std::size_t>(Index) >> secShift;
        if (section < secDir.size() && secDir[section])
            value = secDir[section][Index & indexMask];
    }
    cachedIndex = Index;
    cachedPointer = value;
    return value;
}

void** TSparsePointerArray::EnsureSlot(int Index)
{
    // Checked before the directory grows, so a refused index changes nothing.
    if (Index < 0 || Index >= SlotLimit())
        ListError("SListIndexError");
    const std::size_t section = static_cast<std::size_t>(Index) >> secShift;
    if (section >= secDir.size())
        secDir.resize(section + 1);
    if (!secDir[section])
        secDir[section] = std::make_unique<void*[]>(static_cast<std::size_t>(FSectionSize));  // zero-filled
    // The bound rises before the caller has stored anything; WriteSlot lowers it again when it
    // stored null.
    FHighBound = std::max(FHighBound, Index);
    // The caller writes through the returned address, so a cached value for this slot would be
    // stale.
    cachedIndex = -1;
    return &secDir[section][Index & indexMask];
}

void TSparsePointerArray::WriteSlot(int Index, void* Item)
{
    if (!Item && !ReadSlot(Index))
        return;  // nil into an empty slot allocates nothing
    *EnsureSlot(Index) = Item;
    if (!Item)
        ResetHighBound();
}

// Visits filled slots by rising index, an order WriteData passes on to the stream. Returns the
// callback's non-zero result, or 0 after a full walk.
int TSparsePointerArray::ForAll(TSPAApply Apply, void* Context) const
{
    for (std::size_t s = 0; s < secDir.size(); ++s) {
        if (!secDir[s])
            continue;
        for (int i = 0; i < FSectionSize; ++i)
            if (void* item = secDir[s][i])
                if (int r = Apply(Context, static_cast<int>((s << secShift) + static_cast<std::size_t>(i)), item))
                    return r;
    }
    return 0;
}

void TSparsePointerArray::ResetHighBound()
{
    // Walk the sections from the old bound down: the first item found is
    // the highest.
    int high = -1;
    if (FHighBound >= 0) {
        // Items at 3 and 40 with 16-slot sections, 40 just cleared: section 2 is searched and
        // empty, section 1 was never made, section 0 yields 3.
        for (std::size_t s = static_cast<std::size_t>(FHighBound) >> secShift; high < 0; --s) {
            if (s < secDir.size() && secDir[s])
                for (int i = FSectionSize - 1; i >= 0; --i)
                    if (secDir[s][i]) {
                        high = static_cast<int>((s << secShift) + static_cast<std::size_t>(i));
                        break;
                    }
            // s is unsigned: stepping below 0 would wrap round and the loop would go on.
            if (s == 0)
                break;
        }
    }
    FHighBound = high;
}

// ---- TSparseList --------------------------------------------------------------

TSparseList::TSparseList(TSPAQuantum Quantum)
    : FList(std::make_unique<TSparsePointerArray>(Quantum)), FQuantum(Quantum)
{
}

TSparseList::~TSparseList() = default;

void TSparseList::Clear()
{
    // A new array also gives back the sections, which clearing slot by slot would keep. The items
    // themselves are not deleted here.
    FList = std::make_unique<TSparsePointerArray>(FQuantum);
    FCount = 0;
}

void* TSparseList::GetItem(int Index)
{
    if (Index < 0)
        ListError("ListIndexError");
    return FList->ReadSlot(Index);
}

void TSparseList::PutItem(int Index, void* Item)
{
    if (Index < 0)
        ListError("SListIndexError");
    FList->WriteSlot(Index, Item);
    // Clearing the last item shrinks the count past the gap before it: with items at 0 and 5, a
    // null at 5 leaves a count of 1.
    FCount = FList->HighBound() + 1;
}

void TSparseList::Insert(int Index, void* Item)
{
    if (Index < 0)
        ListError("SListIndexError");
    // The highest slot written is FCount when items shift, or Index when it lies past them.
    // Checking both first means a refused insert has moved nothing.
    if (std::max(FCount, Index) >= FList->SlotLimit())
        ListError("SListIndexError");
    // Only filled slots move; empty ones cost nothing to shift.
    for (int i = FCount - 1; i >= Index; --i)
        FList->WriteSlot(i + 1, FList->ReadSlot(i));
    FList->WriteSlot(Index, Item);
    // With a count of 3, inserting at 1 gives 4 and inserting at 7 gives 8. A null item is counted
    // too.
    FCount = std::max(FCount, Index) + 1;
}

void TSparseList::Delete(int Index)
{
    if (Index < 0 || Index >= FCount)
        return;
    // Goes upwards so that each slot is read before it is overwritten; Insert goes downwards for
    // the same reason.
    for (int i = Index; i < FCount - 1; ++i)
        FList->WriteSlot(i, FList->ReadSlot(i + 1));
    FList->WriteSlot(FCount - 1, nullptr);
    --FCount;
}

void TSparseList::Exchange(int Index1, int Index2)
{
    void* a = GetItem(Index1);
    void* b = GetItem(Index2);
    PutItem(Index1, b);
    PutItem(Index2, a);
}

void TSparseList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    void* item = GetItem(CurIndex);
    // NewIndex counts after the removal: moving 0 to 2 in a, b, c gives b, c and then b, c, a.
    Delete(CurIndex);
    Insert(NewIndex, item);
}

int TSparseList::ForAll(TSPAApply Apply, void* Context) const { return FList->ForAll(Apply, Context); }

// ---- TStringSparseList ----------------------------------------------------------

TStringSparseList::TStringSparseList(TSPAQuantum Quantum) : FList(std::make_unique<TSparseList>(Quantum)) {}

// FList holds bare pointers, so the items have to be deleted through Clear before it goes.
TStringSparseList::~TStringSparseList()
{
    OnChange = {};  // no one listens to a list going away
    if (FList)
        Clear();
}

TStrItem* TStringSparseList::Item(int Index) const { return static_cast<TStrItem*>(FList->GetItem(Index)); }

std::string TStringSparseList::Get(int Index) const
{
    const TStrItem* p = Item(Index);
    return p ? p->FString : std::string();
}

int TStringSparseList::GetCount() const { return FList->Count(); }

TObject* TStringSparseList::GetObject(int Index) const
{
    const TStrItem* p = Item(Index);
    return p ? p->FObject : nullptr;
}

void TStringSparseList::Put(int Index, const std::string& S)
{
    // Owns the replaced item until the end of the call. Its object carries over to the new item;
    // with neither text nor object the cell becomes empty.
    std::unique_ptr<TStrItem> old(Item(Index));
    TObject* object = old ? old->FObject : nullptr;
    if (!S.empty() || object) {
        auto item = std::make_unique<TStrItem>(TStrItem{object, S});
        try {
            FList->PutItem(Index, item.get());
        } catch (...) {
            old.release();  // still stored
            throw;
        }
        item.release();
    } else {
        FList->PutItem(Index, nullptr);
    }
    NotifyChange();
}

void TStringSparseList::PutObject(int Index, TObject* AObject)
{
    // An existing item is changed in place and keeps its text. A null object on an empty cell
    // makes no item.
    if (TStrItem* p = Item(Index))
        p->FObject = AObject;
    else if (AObject) {
        auto item = std::make_unique<TStrItem>(TStrItem{AObject, std::string()});
        FList->PutItem(Index, item.get());
        item.release();
    }
    NotifyChange();
}

void TStringSparseList::Insert(int Index, const std::string& S)
{
    // Unlike Put, makes an item even for an empty text. The pointer is let go only once the list
    // has taken it.
    auto item = std::make_unique<TStrItem>(TStrItem{nullptr, S});
    FList->Insert(Index, item.get());
    item.release();
    NotifyChange();
}

void TStringSparseList::Delete(int Index)
{
    delete Item(Index);
    FList->Delete(Index);
    NotifyChange();
}

void TStringSparseList::Exchange(int Index1, int Index2) { FList->Exchange(Index1, Index2); }

void TStringSparseList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    FList->Move(CurIndex, NewIndex);
    NotifyChange();
}

void TStringSparseList::Clear()
{
    // The slots point to deleted items until FList->Clear below, so nothing may read the list in
    // between.
    FList->ForAll(
        [](void*, int, void* item) {
            delete static_cast<TStrItem*>(item);
            return 0;
        },
        nullptr);
    FList->Clear();
    NotifyChange();
}

void TStringSparseList::NotifyChange()
{
    RaiseEvent(this, OnChange, this);
}

void TStringSparseList::DefineProperties(TFiler* Filer)
{
    Filer->DefineProperty(
        "List", [this](TReader* R) { ReadData(R); }, [this](TWriter* W) { WriteData(W); }, true);
}

void TStringSparseList::ReadData(TReader* Reader)
{
    Reader->ReadListBegin();
    const int n = Reader->ReadInteger();
    for (int i = 0; i < n; ++i) {
        const int index = Reader->ReadInteger();
        // Indices written in rising order land at or past the count, so loading into an empty list
        // shifts nothing: 3 then 7 gives counts of 4 and 8.
        Insert(index, Reader->ReadString());
    }
    Reader->ReadListEnd();
}

void TStringSparseList::WriteData(TWriter* Writer)
{
    struct TWalk {
        TWriter* W;
        int Count;
    } walk{Writer, 0};
    // The count comes before the items in the stream, so a first walk finds it. Objects are not
    // written.
    FList->ForAll(
        [](void* c, int, void*) {
            ++static_cast<TWalk*>(c)->Count;
            return 0;
        },
        &walk);
    Writer->WriteListBegin();
    Writer->WriteInteger(walk.Count);
    FList->ForAll(
        [](void* c, int index, void* item) {
            auto* w = static_cast<TWalk*>(c)->W;
            w->WriteInteger(index);
            w->WriteString(static_cast<TStrItem*>(item)->FString);
            return 0;
        },
        &walk);
    Writer->WriteListEnd();
}
