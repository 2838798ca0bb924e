// The rules over request types, over every value a type byte can hold. The expected
// lists are written out here as numbers, apart from the code under test, so that a type
// added to or dropped from a rule shows up as a failing value.

#include "terminal-manager/link/RequestTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Rule {
    const char* name;
    bool (*holds)(int type);
    std::set<int> types; // the values the rule holds for; false for every other
};

const Rule kRules[] = {
    // Acknowledgements, NAKs, screen paging and the flash error answer no request, and
    // 253 is the mark of a message-waiting poll, which no reply frame may carry.
    {"keepsLastType", [](int type) { return tavrin::keepsLastType(type); }, {1, 2, 3, 4, 33, 253}},
    // Power-on, log-in, password change and sending a waiting message.
    {"relayedAtOnce", [](int type) { return tavrin::relayedAtOnce(type); }, {5, 29, 30, 253}},
    // Order, checkout, dish return and order print.
    {"isKeptReplyType", [](int type) { return tavrin::isKeptReplyType(type); }, {18, 20, 21, 36}},
    // Log-in and password change: their request files are the owner's alone and their
    // text is masked in the trace.
    {"carriesPassword", [](int type) { return tavrin::carriesPassword(type); }, {29, 30}},
    // Log-in and password change are answered with one result frame.
    {"answeredWithResult", [](int type) { return tavrin::answeredWithResult(type); }, {29, 30}},
};

} // namespace

TEST(RequestTypes, EachRuleHoldsForItsListedTypesAndNoOther)
{
    for (const Rule& rule : kRules) {
        for (int type = 0; type <= 255; ++type)
            EXPECT_EQ(rule.holds(type), rule.types.count(type) == 1) << rule.name << " of type " << type;
    }
}

TEST(RequestTypes, OrdersCheckoutsAndDishReturnsRepeatForTenMinutesEveryOtherTypeForHalfAMinute)
{
    const std::set<int> tenMinutes = {18, 20, 21};
    for (int type = 0; type <= 255; ++type)
        EXPECT_EQ(tavrin::repeatWindowMs(type), tenMinutes.count(type) == 1 ? 600000.0 : 30000.0) << "type " << type;
}
