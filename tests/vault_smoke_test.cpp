/*
 * Checks that instanceKey lower-cases a path and turns its colon and backslashes into underscores.
 */
#include "test_support.h"
#include "vault/data_root.h"
TEST(Smoke, Builds) { EXPECT_EQ(quillmere::instanceKey("C:\\Apps\\Tool"), "c__apps_tool"); }
