/*
 * Loads a shared library by name, calls a function looked up in it, and checks that an unknown
 * symbol and an unknown library both answer null.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DynamicLibraryTest, LoadsByNameAndLooksUpFunctions) {
    std::string error;
    auto library = DynamicLibrary::load("libm.so.6", &error);
    ASSERT_NE(library, nullptr) << error;
    auto cosine = library->function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library->symbol("no_such_function_here"), nullptr);
}

TEST(DynamicLibraryTest, MissingLibraryAnswersNullWithTheReason) {
    std::string error;
    EXPECT_EQ(DynamicLibrary::load("libDoesNotExist_brenvo.so", &error), nullptr);
    // The reason has to name the library that was asked for.
    EXPECT_NE(error.find("libDoesNotExist_brenvo.so"), std::string::npos) << error;
    EXPECT_FALSE(executableDirectory().empty());
}
