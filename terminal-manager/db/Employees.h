#pragma once

// The employees' passwords in 雇员 (工号, 名字, 密码). 密码 holds a salted hash
// (libcrypt, as the database server keeps its logins), never the password.
//
// How letter case counts:
// - The two entries of the password-change dialog must agree without regard to
//   the case of ASCII letters (PasswordEntriesAgree): "Abc" and "aBC" agree.
// - The password is stored as the first entry was typed: its hash is of "Abc".
// - The check compares exactly: "Abc" passes, "abc" does not. A hash cannot be
//   compared without regard to case, and folding before hashing would accept
//   what the employee did not type.
// Texts are GBK.

#include "terminal-manager/db/Database.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::db {

struct Employee {
    std::string name; // 名字
    std::string number; // 工号
};

// The employee whose 工号 is the first four bytes of `operatorText` and whose
// password is `password`; nullopt when none, or `status` holds the database's
// error.
std::optional<Employee> FindEmployee(
    Database& database, std::string_view operatorText, std::string_view password, Status& status);

bool PasswordEntriesAgree(std::string_view first, std::string_view second);

// The hash to store in 雇员.密码; nullopt when the system cannot hash.
std::optional<std::string> HashEmployeePassword(std::string_view password);

// Sets 密码 of the employee `number` to the hash of `password`, in a transaction
// of its own: committed, or rolled back with the error.
Status ChangeEmployeePassword(Database& database, std::string_view number, std::string_view password);

} // namespace tavrin::db
