#pragma once

#include <string_view>

#include "directorydb/DirectoryModel.h"
#include "directorydb/DirectoryRules.h"

namespace vantorel {

// The format's rule for a directory's items, in one place: an item that
// lacks an attribute repeats the previous item's. `item` holds the previous
// item's fields (as they were before the first item) and becomes this one's.
// Every reader of items goes through here, so the fill, the user's own
// directories and anything else that reads them agree on what an item says.
//
// `value` turns the value attribute's text into the item's value (the fill
// applies the directory's variables; the user's own file keeps the text as
// it is); `type` is given the type attribute's text, when the item has one.
template <class Item, class ValueText, class TypeText>
void InheritItem(const DirectoryModel& model, const ItemRecord& record, Item& item, ValueText value, TypeText type) {
    if (std::optional<std::string_view> text = model.Text(record.name)) {
        item.name = *text;
    }
    if (std::optional<std::string_view> text = model.Text(record.index)) {
        item.index = ParseIndex(*text);
    }
    if (std::optional<std::string_view> text = model.Text(record.value)) {
        item.value = value(*text);
    }
    if (std::optional<std::string_view> text = model.Text(record.type)) {
        type(*text);
    }
}

} // namespace vantorel
