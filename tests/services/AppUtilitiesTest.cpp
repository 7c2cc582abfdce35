#include "services/AppUtilities.h"

#include "platform/MemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(PemmoAvailability, OnUnlessSwitchedOffWithABool)
{
    MemoryPreferenceStore defaults;
    EXPECT_TRUE(PemmoAvailability::isEnabled(defaults));
    defaults.setValue(PemmoAvailability::storageKey, QStringLiteral("false"));
    EXPECT_TRUE(PemmoAvailability::isEnabled(defaults));
    defaults.setValue(PemmoAvailability::storageKey, false);
    EXPECT_FALSE(PemmoAvailability::isEnabled(defaults));
}

}  // namespace
}  // namespace wendril
