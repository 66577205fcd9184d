/*
 * Packs a skin's pictures and INI text into one zlib block and unpacks that block into live skin
 * data. Two builders, one starting from loaded skin data and one from an INI file with its
 * pictures, lay out the same payload in memory and compress it into FCompressedStream. The
 * container routines only wrap that block in a version and a size, while loading inflates it and
 * reads the fields back in the order they were written. Nothing in the payload names a field, so
 * the builders and the reader must change together. Property setters start these loads, depending
 * on the design and loading state.
 */
#include "skin/core/CompressedSkin.h"

#include "platform/classes/ComponentLinks.h"
#include "platform/classes/FormReader.h"

#include "platform/classes/IniFiles.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "skin/core/SkinData.h"
#include "skin/core/SkinValues.h"
#include "skin/core/ZLibStreams.h"

#include <cstring>

namespace {

// The writer stays below the highest version the reader takes, so the two limits are separate
// constants.
constexpr std::int32_t kWrittenVersion = 2;
constexpr std::int32_t kHighestVersion = 3;
// Must be the row of LayoutPictures with all five flags set, because both builders write five
// flagged pictures.
constexpr std::int32_t kWrittenLayout = 2;
// A payload larger than this is refused rather than inflated into memory.
constexpr std::int64_t kMaxPayload = std::int64_t(512) << 20;
// The smallest BMP file image: file header and the oldest info header.
constexpr std::int64_t kMinBmpImage = 26;

// Being marked noreturn lets callers go on after a failed check without a return of their own.
[[noreturn]] void Damaged(const std::string& why)
{
    throw ESkinDataError("The compressed skin is damaged: " + why);
}

// Assembles the value byte by byte, lowest first, so the result does not depend on the host's byte
// order: 02 00 00 00 gives 2. The shift is done unsigned, which keeps a top byte of 80 or more
// well defined. A short read raises, with the field named by what.
std::int32_t ReadInt32(TStream* s, const char* what)
{
    std::uint8_t b[4];
    if (s->Read(b, 4) != 4)
        Damaged(std::string("no ") + what);
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
}

void WriteInt32(TStream* s, std::int32_t v)
{
    // Goes through unsigned so that negative values shift predictably; ReadInt32 restores the same
    // bits.
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    s->WriteBuffer(b, 4);
}

// The form pictures a layout holds, as flags for: picture, inactive
// picture, mask, roll-up picture, roll-up mask.
const bool* LayoutPictures(std::int32_t layout)
{
    // The row is the layout number and the columns follow the order of the forms array in
    // LoadCompressedStoredSkin. Layout 0, for example, holds just the picture and the mask, and
    // layout 3 has no roll-up pair.
    static const bool layouts[4][5] = {
        {true, false, true, false, false},
        {true, false, true, true, true},
        {true, true, true, true, true},
        {true, true, true, false, false},
    };
    // A negative layout is read as layout 0. There is no upper check here, so the caller has to
    // turn away 4 and above first; a new row needs that limit raised as well.
    return layouts[layout < 0 ? 0 : layout];
}

void WriteFlaggedPicture(TStream* s, TBitmap& picture)
{
    // The flag is 1 for an empty picture, not for a present one. An empty picture is the flag byte
    // alone, with no image after it.
    const std::uint8_t empty = picture.Empty() ? 1 : 0;
    s->WriteBuffer(&empty, 1);
    if (!empty)
        picture.SaveToStream(s);
}

std::string ReadRest(TStream* s)
{
    // The INI text has no length field: it runs to the end of the payload, so it has to be the
    // last thing written.
    const std::int64_t left = s->Size() - s->Position();
    std::string text(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)), '\0');
    if (left > 0)
        s->ReadBuffer(text.data(), left);
    return text;
}

void CompressInto(TMemoryStream& payload, TMemoryStream& block)
{
    block.Clear();
    CompressStreamMax(&payload, &block);
}

}  // namespace

// ---------------------------------------------------------------------------

TspCompressedStoredSkin::TspCompressedStoredSkin(TComponent* AOwner)
    : TComponent(AOwner), FCompressedStream(std::make_unique<TMemoryStream>())
{
}

TspCompressedStoredSkin::~TspCompressedStoredSkin() = default;

void TspCompressedStoredSkin::ClearBlock() { FCompressedStream->Clear(); }

void TspCompressedStoredSkin::LoadFromSkinData(TspSkinData* ASkinData)
{
    TMemoryStream payload;
    WriteInt32(&payload, kWrittenLayout);
    // This order is the order of the columns in LayoutPictures and must not change for the written
    // layout.
    for (auto* picture : {ASkinData->FPicture.get(), ASkinData->FInActivePicture.get(), ASkinData->FMask.get(),
                                ASkinData->FRollUpPicture.get(), ASkinData->FRollUpMask.get()})
        WriteFlaggedPicture(&payload, *picture);
    // The further pictures carry no empty flag; the count alone tells the reader where the images
    // stop and the text begins.
    WriteInt32(&payload, static_cast<std::int32_t>(ASkinData->FActivePictures.size()));
    for (const auto& picture : ASkinData->FActivePictures)
        picture->SaveToStream(&payload);
    // Starting from an empty list means the stored text holds only what SaveToCustomIniFile puts
    // there.
    TStringList empty;
    TMemIniFile ini(&empty);
    ASkinData->SaveToCustomIniFile(ini);
    TStringList lines;
    ini.GetStrings(&lines);
    const std::string text = lines.Text();
    payload.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    CompressInto(payload, *FCompressedStream);
}

void TspCompressedStoredSkin::LoadFromIniFile(const std::string& AFileName)
{
    TStringList lines;
    lines.LoadFromFile(AFileName);
    TMemIniFile ini(&lines);
    // Tested before ClearBlock, so a file that is no skin leaves the earlier block in place.
    if (!IsSkinIniFile(ini))
        return;
    ClearBlock();
    const std::string base = IncludeTrailingPathDelimiter(ExtractFilePath(AFileName));
    TMemoryStream payload;
    WriteInt32(&payload, kWrittenLayout);
    for (const char* key : {"picture", "inactivepicture", "mask", "rolluppicture", "rollupmask"}) {
        // A missing key gives an empty name; the picture then stays empty and still writes its
        // flag, which keeps the five slots aligned.
        const std::string name = ini.ReadString("PICTURES", key, "");
        TBitmap picture;
        if (!name.empty())
            picture.LoadFromFile(SkinFilePath(base, name));
        WriteFlaggedPicture(&payload, picture);
    }
    TStringList names;
    ReadStrings(ini, "PICTURES", "activepictures", names);
    WriteInt32(&payload, names.Count());
    for (int i = 0; i < names.Count(); ++i) {
        TBitmap picture;
        picture.LoadFromFile(SkinFilePath(base, names[i]));
        picture.SaveToStream(&payload);
    }
    // Here the text comes from the lines of the loaded file, where LoadFromSkinData generates it
    // anew.
    const std::string text = lines.Text();
    payload.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    CompressInto(payload, *FCompressedStream);
}

void TspCompressedStoredSkin::SaveToCompressStream(TStream* Stream)
{
    WriteInt32(Stream, kWrittenVersion);
    // An empty block still gives a valid container of eight bytes, version 2 and size 0, which
    // LoadFromCompressStream reads back as an empty block.
    WriteInt32(Stream, static_cast<std::int32_t>(FCompressedStream->Size()));
    if (FCompressedStream->Size() > 0)
        Stream->WriteBuffer(FCompressedStream->Memory(), FCompressedStream->Size());
}

void TspCompressedStoredSkin::LoadFromCompressStream(TStream* Stream)
{
    ClearBlock();
    Stream->SetPosition(0);
    const std::int32_t version = ReadInt32(Stream, "version");
    // Returns before the size is read, since a later version may arrange what follows differently.
    if (version > kHighestVersion)
        return;
    const std::int32_t size = ReadInt32(Stream, "data size");
    // Compared before SetSize, so a bad header cannot cause a huge allocation. With 992 bytes
    // left, a size of 1000 raises; with 1200 left, it passes and the last 200 bytes are ignored.
    const std::int64_t left = Stream->Size() - Stream->Position();
    if (size < 0 || size > left)
        Damaged("its data size " + std::to_string(size) + " does not match the " + std::to_string(left) +
                " bytes that follow");
    FCompressedStream->SetSize(size);
    if (size > 0)
        Stream->ReadBuffer(FCompressedStream->Memory(), size);
    FCompressedStream->SetPosition(0);
}

void TspCompressedStoredSkin::LoadFromCompressFile(const std::string& AFileName)
{
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromCompressStream(&file);
}

void TspCompressedStoredSkin::SaveToCompressFile(const std::string& AFileName)
{
    // Checked before the file is opened, because fmCreate would truncate an existing file.
    if (Empty())
        return;
    TFileStream file(AFileName, fmCreate);
    SaveToCompressStream(&file);
}

void TspCompressedStoredSkin::DeCompressToStream(TMemoryStream* S)
{
    // The limit of 512 MB applies to the inflated data, whose size the container header does not
    // tell.
    DecompressStream(S, FCompressedStream.get(), kMaxPayload);
}

void TspCompressedStoredSkin::SetFileName(const std::string& Value)
{
    // While a description is loading, the value is only stored: the block has its own stored
    // property, and the file need not exist on that machine.
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) {
        FFileName = ExtractFileName(Value);
        LoadFromIniFile(Value);
    } else {
        FFileName = Value;
    }
}

void TspCompressedStoredSkin::SetCompressedFileName(const std::string& Value)
{
    if (ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading)) {
        FCompressedFileName = ExtractFileName(Value);
        LoadFromCompressFile(Value);
    } else {
        FCompressedFileName = Value;
    }
}

// ---------------------------------------------------------------------------

TspSkinListItem::TspSkinListItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FSkin(std::make_unique<TspCompressedStoredSkin>(nullptr)),
      FName("spSkin" + std::to_string(Index()))
{
}

TspSkinListItem::~TspSkinListItem() = default;

void TspSkinListItem::Assign(TPersistent* Source)
{
    auto* from = dynamic_cast<TspSkinListItem*>(Source);
    if (!from) {
        TCollectionItem::Assign(Source);
        return;
    }
    FName = from->FName;
    FDescription = from->FDescription;
    FFileName = from->FFileName;
    FCompressedFileName = from->FCompressedFileName;
    // Only the bytes of the block are copied, so each item keeps a skin object of its own.
    TMemoryStream* block = from->Skin()->CompressedStream();
    TMemoryStream* mine = FSkin->CompressedStream();
    mine->Clear();
    if (block->Size() > 0)
        mine->WriteBuffer(block->Memory(), block->Size());
}

bool TspSkinListItem::Designing() const
{
    // An item has no component state, so it asks the list that owns its collection. Without such a
    // list the answer is false and the setters merely store their value.
    auto* items = dynamic_cast<TspSkinListItems*>(Collection());
    TspCompressedSkinList* list = items ? items->SkinList() : nullptr;
    return list && list->ComponentState().Contains(csDesigning) && !list->ComponentState().Contains(csLoading);
}

void TspSkinListItem::SetFileName(const std::string& Value)
{
    if (Designing()) {
        FFileName = ExtractFileName(Value);
        FSkin->LoadFromIniFile(Value);
    } else {
        FFileName = Value;
    }
}

void TspSkinListItem::SetCompressedFileName(const std::string& Value)
{
    if (Designing()) {
        FCompressedFileName = ExtractFileName(Value);
        FSkin->LoadFromCompressFile(Value);
    } else {
        FCompressedFileName = Value;
    }
}

TspSkinListItems::TspSkinListItems(TspCompressedSkinList* ASkinList)
    : TCollection(MakeCollectionItem<TspSkinListItem>), FSkinList(ASkinList)
{
}

TPersistent* TspSkinListItems::GetOwner() const { return FSkinList; }

TspCompressedSkinList::TspCompressedSkinList(TComponent* AOwner) : TComponent(AOwner), FSkins(this) {}

// ---------------------------------------------------------------------------
// Loading a compressed skin into the skin data.

void TspSkinData::LoadCompressedStoredSkin(TspCompressedStoredSkin* AStoredSkin)
{
    // Returns before ClearAll, so a null or empty stored skin leaves the current skin standing.
    if (!AStoredSkin || AStoredSkin->Empty())
        return;
    try {
        BeginLoad();
        ClearAll();
        TMemoryStream payload;
        AStoredSkin->DeCompressToStream(&payload);
        payload.SetPosition(0);
        const std::int32_t layout = ReadInt32(&payload, "layout");
        // The limit is the number of rows in LayoutPictures and guards the lookup that follows.
        if (layout >= 4) {
            // A layout this reader does not know: an empty skin, not an error.
            AbortLoad();
            return;
        }
        const bool* present = LayoutPictures(layout);
        TBitmap* forms[] = {FPicture.get(), FInActivePicture.get(), FMask.get(), FRollUpPicture.get(),
                                   FRollUpMask.get()};
        for (int i = 0; i < 5; ++i) {
            if (!present[i])
                continue;
            std::uint8_t empty = 0;
            // A picture the layout leaves out has no flag byte either, so absent slots are skipped
            // above without reading anything.
            if (payload.Read(&empty, 1) != 1)
                Damaged("a form picture is missing");
            if (!empty)
                forms[i]->LoadFromStream(&payload);
        }
        const std::int32_t count = ReadInt32(&payload, "picture count");
        // Bounds the count by the smallest possible image before any picture is created: with 100
        // bytes left, 100 / 26 allows at most 3, so a count of 4 raises.
        if (count < 0 || count > (payload.Size() - payload.Position()) / kMinBmpImage)
            Damaged("it names " + std::to_string(count) + " pictures");
        for (std::int32_t i = 0; i < count; ++i) {
            // The vector owns the picture before it is read, so an exception from LoadFromStream
            // does not leak it.
            FActivePictures.push_back(std::make_unique<TBitmap>());
            FActivePictures.back()->LoadFromStream(&payload);
        }
        TStringList lines;
        lines.SetText(ReadRest(&payload));
        TMemIniFile ini(&lines);
        ReadSkinSections(ini, nullptr);
    } catch (...) {
        // Ends the load begun above before the exception goes on to the caller.
        AbortLoad();
        throw;
    }
    // Reached only after a complete read; the unknown layout and the exception path leave through
    // AbortLoad instead.
    EndLoad();
}

void TspSkinData::LoadFromCompressedFile(const std::string& FileName)
{
    TspCompressedStoredSkin stored(nullptr);
    stored.LoadFromCompressFile(FileName);
    // A container of a higher version gives an empty block, and the current skin then stays as it
    // is.
    if (!stored.Empty())
        LoadCompressedStoredSkin(&stored);
}

void TspSkinData::SaveToCompressedFile(const std::string& FileName)
{
    TspCompressedStoredSkin stored(nullptr);
    stored.LoadFromSkinData(this);
    stored.SaveToCompressFile(FileName);
}

void TspSkinData::SetCompressedStoredSkin(TspCompressedStoredSkin* Value)
{
    SetComponentReference(this, FCompressedStoredSkin, Value);
    if (Value) {
        if (!ComponentState().Contains(csDesigning))
            LoadCompressedStoredSkin(Value);
    }
}

void TspSkinData::SetSkinList(TspCompressedSkinList* Value)
{
    SetComponentReference(this, FCompressedSkinList, Value);
    if (!Value)
        return;
    // The index may have been set before the list existed, so it is checked only now. An index of
    // 5 with a list of 3 skins loads nothing but stays stored.
    if (!ComponentState().Contains(csDesigning) && FCompressedSkinIndex >= 0 &&
        FCompressedSkinIndex < Value->Skins().Count())
        LoadCompressedStoredSkin(Value->Skins().Items(FCompressedSkinIndex)->Skin());
}

void TspSkinData::SetSkinIndex(int Value)
{
    // Without a list there is no range to check against, so any value is kept for SetSkinList to
    // use later.
    if (!FCompressedSkinList) {
        FCompressedSkinIndex = Value;
        return;
    }
    // With a list attached, an index out of range is ignored and the earlier one remains.
    if (Value < 0 || Value >= FCompressedSkinList->Skins().Count())
        return;
    FCompressedSkinIndex = Value;
    if (!ComponentState().Contains(csDesigning))
        LoadCompressedStoredSkin(FCompressedSkinList->Skins().Items(Value)->Skin());
}

// ---- Stored descriptions ---------------------------------------------------------------

void TspCompressedStoredSkin::DefineProperties(TFiler* Filer)
{
    // Stores the bare zlib bytes with no version or size, unlike the list item's property below,
    // so the two stored forms are not interchangeable.
    Filer->DefineBinaryProperty(
        "CompressedData",
        [this](TStream* Stream) {
            FCompressedStream->Clear();
            FCompressedStream->CopyFrom(Stream, 0);
        },
        [this](TStream* Stream) {
            FCompressedStream->SetPosition(0);
            Stream->CopyFrom(FCompressedStream.get(), 0);
        },
        true);
}

void TspSkinListItem::DefineProperties(TFiler* Filer)
{
    // Uses the container format, so a damaged header raises while the description is being read.
    Filer->DefineBinaryProperty(
        "Skin", [this](TStream* Stream) { FSkin->LoadFromCompressStream(Stream); },
        [this](TStream* Stream) { FSkin->SaveToCompressStream(Stream); }, true);
}
