#include "dish-serving/pass/PassDefinitions.h"

namespace quillet {

void registerPassDefinitions() { }

} // namespace quillet
