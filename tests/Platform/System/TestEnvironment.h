/*
 * Base fixture that isolates each test from the user's real folders. SetUp makes a temporary root,
 * records the environment and then redirects it; TearDown restores the variables and deletes the
 * root. Tests build their paths with Sub and read or write files with Contents and Write.
 */
#pragma once

#include "Support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Gives each test its own temporary HOME and XDG folders, and puts the
// environment back afterwards.
class TestEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = TestSupport::MakeTempFolder("psys");
        ASSERT_FALSE(mRoot.empty());
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so
            // TearDown knows whether to set or unset it. This has to happen before the first Set
            // below.
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ASSERT_EQ(::mkdir(Sub("run").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Sub("home").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Sub("tmp").c_str(), 0700), 0);
        Set("HOME", Sub("home"));
        // The config and data folders are named but not created, so tests can see whether the code
        // under test makes them.
        Set("XDG_CONFIG_HOME", Sub("config"));
        Set("XDG_DATA_HOME", Sub("data"));
        Set("XDG_RUNTIME_DIR", Sub("run"));
        // The instance lock's folder, which is otherwise the user's own.
        Set("KW_INSTANCE_DIR", Sub("run"));
        Set("TMPDIR", Sub("tmp"));
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : mSaved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        // A test may have taken away access to the root, which would stop the removal. Errors are
        // ignored so that cleaning up cannot fail a test.
        std::filesystem::permissions(mRoot, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mRoot, ignored);
    }

    static void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    std::string Sub(const std::string& relative) const { return mRoot + "/" + relative; }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Replaces an existing file but creates no folders, and a failure goes unreported. The stream
    // is a temporary, so the file is closed before the next statement runs.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string mRoot;

private:
    // A variable that a test changes must be listed here, or its new value leaks into later tests.
    // PATH is here for tests that replace it themselves.
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_RUNTIME_DIR", "XDG_DOCUMENTS_DIR",
                                                 "TMPDIR", "PATH", "KW_INSTANCE_DIR"};
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};
