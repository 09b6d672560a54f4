#pragma once
// The backends behind makeCloudStore.

#include <memory>

#include "online/cloud/CloudStore.h"

namespace online::cloud {

std::unique_ptr<ICloudStore> makeSqliteCloudStore(const CloudStoreConfig& config);
std::unique_ptr<ICloudStore> makePostgresCloudStore(const CloudStoreConfig& config);

}  // namespace online::cloud
