// Branding a package: its copy of the stub gets the packager's icon, wizard bitmaps and version texts in
// place of its own. Each file is checked against what the wizard needs before anything is changed.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvpack {

struct BrandingOptions {
    std::string icon;        // --icon FILE.ico: the package's icon (group icon 103)
    std::string sideImage;   // --side-image FILE.bmp: bitmap 118, 164x314, 24 bits
    std::string headerImage; // --header-image FILE.bmp: bitmap 132, 180x75, 8 bits, 256 colours
    std::vector<std::pair<std::string, std::string>> versionInfo; // --version-info KEY=VALUE, in order
    bool Any() const {
        return !icon.empty() || !sideImage.empty() || !headerImage.empty() || !versionInfo.empty();
    }
};

// The version texts --version-info may set, as the version block names them.
extern const char* const kVersionKeys[];

// Reads KEY=VALUE of --version-info (the key matched without case, or one of the short names product,
// company, version, description); empty on success, else the complaint.
std::string ParseVersionInfo(const std::string& text, std::pair<std::string, std::string>& out);

// Why a bitmap file is not the bitmap the wizard draws at `width` x `height` with `bits` per pixel
// (24 bits without a colour table, 8 bits with a full table of 256 colours); empty when it is.
std::string BitmapProblem(const std::vector<std::uint8_t>& file, int width, int height, int bits);
// Why an icon file cannot be the package's icon; empty when it can.
std::string IconProblem(const std::vector<std::uint8_t>& file);

// Rewrites the stub's resources as the options ask. Prints `zvpack: <file>: <what went wrong>`.
bool ApplyBranding(std::vector<std::uint8_t>& stub, const BrandingOptions& options);

} // namespace zvpack
