#include "window-platform/core/ListLibrary.h"

#include "window-platform/core/TextFunctions.h"

#include <map>
#include <mutex>

namespace wp::ListLibrary {
namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, ListDefinition> definitions;
};

Library& library()
{
    static Library instance;
    return instance;
}

} // namespace

void add(ListDefinition definition)
{
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    const std::string key = lower(definition.name);
    lib.definitions.insert_or_assign(key, std::move(definition));
}

void remove(std::string_view name)
{
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    lib.definitions.erase(lower(name));
}

std::optional<ListDefinition> find(std::string_view name)
{
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    const auto it = lib.definitions.find(lower(name));
    if (it == lib.definitions.end())
        return std::nullopt;
    return it->second;
}

} // namespace wp::ListLibrary
