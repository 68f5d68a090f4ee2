#pragma once
// The Flash XML socket client of the output tests is the shared TCP client.

#include "tests/support/TcpClient.h"

namespace flash_test {
using FlashTestClient = testing_support::TcpClient;
} // namespace flash_test
