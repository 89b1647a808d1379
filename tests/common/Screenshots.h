#pragma once
// Where the tests' pictures go for a person to look at: the build folder's
// "screenshots" folder (for the test programs built with MARQUELL_BINARY_DIR).

#include <filesystem>
#include <string>

namespace testing_support {

// Where the tests' pictures go for a person to look at: <build>/screenshots,
// made when missing.
inline std::filesystem::path ScreenshotsFolder() {
    const std::filesystem::path folder = std::filesystem::path(MARQUELL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Where the picture `name` (which may hold folders) goes in that folder, its
// own folder made when missing.
inline std::filesystem::path ScreenshotPath(const std::string& name) {
    const std::filesystem::path path = ScreenshotsFolder() / name;
    std::filesystem::create_directories(path.parent_path());
    return path;
}

}  // namespace testing_support
