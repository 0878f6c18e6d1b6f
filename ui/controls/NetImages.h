// SPDX-License-Identifier: Apache-2.0
// The pictures of the network tree's image indexes: 12 a shared printer,
// 27 a server, 28 a network, 29 a domain or group.
#pragma once

#include <QIcon>

QIcon NetImage(int index);
