// SPDX-License-Identifier: Apache-2.0
// Protection of stored secrets: a secret box under a key made once per
// installation and kept in its own owner-only file beside the registry
// databases. The protected form is text: "pp1:" and base64 of nonce and box.
#pragma once

#include <string>

namespace presslet::settings {

constexpr const char* kProtectedPrefix = "pp1:";

// The protected form of plain, or false when no key can be had.
bool ProtectData(const std::string& plain, std::string& stored);
// The plain text of a protected form; false for anything that is not one
// made with this installation's key (damaged, foreign, or another form).
bool UnprotectData(const std::string& stored, std::string& plain);
// Path of the key file for the current registry folder.
std::string ProtectionKeyPath();
// Overwrites the bytes of a secret before it is released.
void WipeSecret(std::string& secret);

} // namespace presslet::settings
