/*
 * Looks up enumeration names and the properties, members and methods of classes by name, ignoring
 * case. Each class's table links to its parent's, and a lookup climbs from the class towards the
 * root, so the nearest declaration wins. Settle must run once a table's rows are in and its parent
 * is settled: it fills the index that FindProperty reads and copies the parent's finished list.
 */
#include "platform/classes/PropertyTables.h"

#include "platform/classes/TextHelpers.h"

#include <algorithm>

using tarnello::classes::SameNoCase;

TEnumInfo::TEnumInfo(const char* TypeName, const char* Names, std::vector<std::int64_t> Values) : FTypeName(TypeName)
{
    // The names arrive as the macro's argument text: "alNone, alTop, ...".
    std::string_view rest(Names);
    std::size_t index = 0;
    // Names and values pair up by position, and the shorter list ends the loop: "alNone, alTop"
    // with 0 and 1 gives alNone 0 and alTop 1.
    while (!rest.empty() && index < Values.size()) {
        std::size_t comma = rest.find(',');
        std::string_view name = tarnello::classes::TrimView(rest.substr(0, comma));
        // A scoped enumeration's values are written qualified; descriptions
        // spell the bare name.
        if (auto colon = name.rfind("::"); colon != std::string_view::npos)
            name.remove_prefix(colon + 2);
        FItems.emplace_back(std::string(name), Values[index++]);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
}

bool TEnumInfo::ValueOf(std::string_view Name, std::int64_t& Value) const
{
    // Value is left untouched when no name matches.
    for (const auto& [name, value] : FItems)
        if (SameNoCase(name, Name)) {
            Value = value;
            return true;
        }
    return false;
}

const std::string* TEnumInfo::NameOf(std::int64_t Value) const
{
    // When two names share a value, the one declared first is returned.
    for (const auto& item : FItems)
        if (item.second == Value)
            return &item.first;
    return nullptr;
}

const TPropertyInfo* TPropertyTable::FindProperty(std::string_view Name) const
{
    const std::string key = tarnello::classes::LowerKey(Name);
    for (const TPropertyTable* t = this; t; t = t->FParent)
        if (auto it = t->FByName.find(key); it != t->FByName.end())
            return it->second;
    return nullptr;
}

const TMemberEntry* TPropertyTable::FindMember(std::string_view Name) const
{
    for (const TPropertyTable* t = this; t; t = t->FParent)
        for (const TMemberEntry& m : t->FMembers)
            if (SameNoCase(m.Name, Name))
                return &m;
    return nullptr;
}

const TMethodEntry* TPropertyTable::FindMethod(std::string_view Name) const
{
    for (const TPropertyTable* t = this; t; t = t->FParent)
        for (const TMethodEntry& m : t->FMethods)
            if (SameNoCase(m.Name, Name))
                return &m;
    return nullptr;
}

void TPropertyTable::Settle()
{
    // The index holds the rows' addresses, so the rows must not move afterwards; for a repeated
    // name the first row stays.
    for (const TPropertyInfo& p : FProperties)
        FByName.try_emplace(tarnello::classes::LowerKey(p.Name), &p);
    // The parent's list with this class's rows after it; a row this class
    // redeclares (a new default) takes the ancestor's row's place.
    if (FParent)
        FAll = FParent->FAll;
    std::unordered_map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < FAll.size(); ++i)
        place.try_emplace(tarnello::classes::LowerKey(FAll[i]->Name), i);
    for (const TPropertyInfo& p : FProperties) {
        const TPropertyInfo* own = FindProperty(p.Name);
        if (own != &p)
            continue;  // a later row of a name this class declared already
        // Over a parent's Left and Top, a class declaring Top and Width puts its own Top in slot 1
        // and appends Width as slot 2.
        auto [it, added] = place.try_emplace(tarnello::classes::LowerKey(p.Name), FAll.size());
        if (added)
            FAll.push_back(own);
        else
            FAll[it->second] = own;
    }
}

std::vector<const TMethodEntry*> TPropertyTable::AllMethods() const
{
    // The class's own methods come first, then each ancestor's; a redeclared name appears once per
    // declaration.
    std::vector<const TMethodEntry*> result;
    for (const TPropertyTable* t = this; t; t = t->FParent)
        for (const TMethodEntry& m : t->FMethods)
            result.push_back(&m);
    return result;
}

const TPropertyTable& TPersistent::ClassPropertyTable()
{
    static const TPropertyTable table("TPersistent", nullptr);
    return table;
}

const TPropertyTable* TPersistent::PropertyTable() const
{
    return &ClassPropertyTable();
}
