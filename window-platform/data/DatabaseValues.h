#pragma once

// Conversions between the platform's cell values and the database server's values.

#include "window-platform/core/Value.h"

#include "platform/dbserver/Value.h"

#include <vector>

namespace wp {

Value fromDatabaseValue(const platform::dbserver::Value& value);
platform::dbserver::Value toDatabaseValue(const Value& value);
platform::dbserver::Row toDatabaseRow(const std::vector<Value>& values);

} // namespace wp
