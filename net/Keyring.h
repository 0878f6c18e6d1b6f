// SPDX-License-Identifier: Apache-2.0
// The desktop's keyring behind the connection store: the Secret Service
// (GNOME Keyring, KWallet) reached through QtKeychain. The store keeps its
// encrypted copy as well, for runs that have no keyring.
#pragma once

#include <string>

namespace presslet::net {

enum class KeyringResult {
    kOk,
    // The keyring answered and holds no such entry.
    kNotFound,
    // No keyring answered (no session bus, no Secret Service, a refusal,
    // or no answer in time).
    kNoKeyring,
};

class IKeyring
{
public:
    virtual ~IKeyring() = default;
    // Any thread; blocks until the keyring answers.
    virtual KeyringResult Read(const std::string& sKey, std::string& sSecret) = 0;
    virtual KeyringResult Write(const std::string& sKey, const std::string& sSecret) = 0;
};

// The desktop keyring; one per process. Needs a QCoreApplication: without
// one it answers kNoKeyring.
IKeyring& DesktopKeyring();

// The program turns the desktop keyring on for the stores it makes; tests
// and other users of the store keep the encrypted store alone unless they
// choose a keyring themselves.
void UseDesktopKeyring(bool bUse);
// The keyring a new store starts with: the desktop's when turned on, else
// none.
IKeyring* DefaultKeyring();

// The status-bar text said once when the encrypted store stands in for a
// keyring that did not answer.
std::string KeyringFallbackNote();

} // namespace presslet::net
