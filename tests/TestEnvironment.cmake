# Read by ctest after the gtest programs' tests are listed: each of their
# tests runs on the offscreen platform, in UTC unless WENDRIL_TEST_TZ names
# another zone (scripts/stress.sh runs the suite in far-apart zones). Set
# here rather than through gtest_discover_tests, whose properties lose every
# list item after the first.
set(wendril_test_zone UTC)
if(DEFINED ENV{WENDRIL_TEST_TZ} AND NOT "$ENV{WENDRIL_TEST_TZ}" STREQUAL "")
  set(wendril_test_zone "$ENV{WENDRIL_TEST_TZ}")
endif()
foreach(wendril_test_list IN ITEMS wendril-core-tests_TESTS wendril-app-tests_TESTS)
  if(${wendril_test_list})
    set_tests_properties(${${wendril_test_list}} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=${wendril_test_zone}")
  endif()
endforeach()
