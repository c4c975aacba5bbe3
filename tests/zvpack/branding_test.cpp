// Guards branding: the resource section read back after it is rewritten (every resource kept, the new
// ones added, the image still ending at the file's end); a branded package's icon, bitmaps and version
// texts read back with icoutils' wrestool; and the images and texts refused with their reason, nothing
// written.
#include <gtest/gtest.h>

#include <set>

#include "branding.h"
#include "package_reader.h"
#include "pe_resources.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zvtest::Quote;
using zvtest::TempDir;

// Runs the packer binary through the shell with its path quoted; callers quote their own paths in
// args.
zvtest::RunResult Zvpack(const std::string& args) {
    return zvtest::RunShell(Quote(ZVPACK_BINARY) + " " + args);
}

// Writes the low `bytes` bytes of v at `at`, lowest first: Put(b, 2, 0x1234, 2) stores 0x34 then
// 0x12. b must already be long enough.
void Put(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}

// A bitmap file: the file header, the 40-byte information header, `colours` table entries, pixels.
Bytes Bitmap(int width, int height, int bits, std::uint32_t colours, std::uint32_t compression = 0) {
    // Each pixel row is padded to a multiple of 4 bytes. 164 pixels of 24 bits gives 492, already
    // a multiple; (30 + 3) / 4 * 4 would give 32.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    // Pixels start after the 14-byte file header, the 40-byte information header and 4 bytes per
    // table entry: 256 entries put them at 1078.
    const std::size_t offset = 14 + 40 + 4 * colours;
    Bytes b(offset + stride * static_cast<std::size_t>(height));
    b[0] = 'B';
    b[1] = 'M';
    // Standard bitmap header fields, little-endian: file size, pixel offset, header size, width,
    // height, one plane, bits, compression, and at 46 the number of table colours. All other
    // fields, and the table entries, stay zero.
    Put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    Put(b, 10, static_cast<std::uint32_t>(offset), 4);
    Put(b, 14, 40, 4);
    Put(b, 18, static_cast<std::uint32_t>(width), 4);
    Put(b, 22, static_cast<std::uint32_t>(height), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, static_cast<std::uint32_t>(bits), 2);
    Put(b, 30, compression, 4);
    Put(b, 46, colours, 4);
    // The pixels get a repeating pattern, so a copy that loses or shifts bytes fails the
    // comparisons.
    for (std::size_t i = offset; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

// An icon file of one 16x16 image of 32 bits.
Bytes Icon() {
    // A 40-byte header, 16x16 pixels of 4 bytes, and a mask of 16 rows of 4 bytes: 40 + 1024 + 64
    // = 1128 bytes.
    Bytes image(40 + 16 * 16 * 4 + 16 * 4);
    Put(image, 0, 40, 4);
    Put(image, 4, 16, 4);
    // The height is 32, twice the 16 rows, because an icon image counts its colour pixels and its
    // mask together.
    Put(image, 8, 32, 4);
    Put(image, 12, 1, 2);
    Put(image, 14, 32, 2);
    for (std::size_t i = 40; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 3);
    // The icon directory: a 6-byte header giving type 1 and one image, then one 16-byte entry with
    // size and offset.
    Bytes ico(6 + 16);
    Put(ico, 2, 1, 2);
    Put(ico, 4, 1, 2);
    ico[6] = ico[7] = 16;
    Put(ico, 10, 1, 2);
    Put(ico, 12, 32, 2);
    Put(ico, 14, static_cast<std::uint32_t>(image.size()), 4);
    // The image follows the directory, at 6 + 16 = 22.
    Put(ico, 18, 22, 4);
    ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

// The text as the version block stores it: UTF-16, little-endian.
std::string Wide(const std::u16string& text) {
    // Each unit is written low byte first, so u"A" becomes 'A' then '\0'; the result is searched
    // for in the raw version bytes.
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

class Branding : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a built stub, every test here is skipped rather than failed.
        if (stub.empty() || !fs::exists(stub)) GTEST_SKIP() << "no stub built (ZV_STUB)";
        zvtest::WriteFile(dir / "a.txt", "payload");
        zvtest::WriteFile(dir / "icon.ico", Icon());
        zvtest::WriteFile(dir / "side.bmp", Bitmap(164, 314, 24, 0));
        zvtest::WriteFile(dir / "header.bmp", Bitmap(180, 75, 8, 256));
    }
    // Every build writes p.exe in the temporary folder with a fixed destination and packs a.txt;
    // the given options come before that input.
    zvtest::RunResult Build(const std::string& options) {
        return Zvpack("build --stub " + Quote(stub) + " -o " + Quote(dir / "p.exe") +
                      " --destination 'C:\\App' " + options + " " + Quote(dir / "a.txt"));
    }
    std::string stub = ZV_STUB_PATH;
    TempDir dir;
};

TEST_F(Branding, RewrittenResourcesKeepEveryOtherResource) {
    const Bytes original = zvtest::ReadFile(stub);
    std::vector<zvpack::ResourceItem> before, after;
    std::string why;
    ASSERT_TRUE(zvpack::ReadResources(original, before, why)) << why;
    ASSERT_FALSE(before.empty());

    // The work is done on a copy, so `original` stays the stub as read.
    Bytes image = original;
    std::vector<zvpack::ResourceItem> items = before;
    // Adds a 5000-byte bitmap; the count check below requires it to be added alongside the stub's
    // resources, not in place of one.
    zvpack::SetResource(items, zvpack::kResourceBitmap, 900, 0x409, Bytes(5000, 0xAB));
    ASSERT_TRUE(zvpack::WriteResources(image, items, why)) << why;
    // After the rewrite, the image end worked out from the headers must equal the file's size.
    EXPECT_EQ(zvpack::ImageEndOf(image.data(), image.size()), image.size());
    ASSERT_TRUE(zvpack::ReadResources(image, after, why)) << why;
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const zvpack::ResourceItem& old : before) {
        // An old resource is matched on type, name and language together, and its bytes must be
        // unchanged.
        const auto same = std::find_if(after.begin(), after.end(), [&](const zvpack::ResourceItem& r) {
            return r.type == old.type && r.name == old.name && r.language == old.language;
        });
        ASSERT_NE(same, after.end()) << old.type << "/" << old.name;
        EXPECT_EQ(same->data, old.data) << old.type << "/" << old.name;
    }
    // Written twice (a stub that was branded before), the tree still reads back.
    ASSERT_TRUE(zvpack::WriteResources(image, after, why)) << why;
    ASSERT_TRUE(zvpack::ReadResources(image, items, why)) << why;
    EXPECT_EQ(items.size(), after.size());
}

TEST_F(Branding, IconBitmapsAndVersionReadBackWithWrestool) {
    // The test is skipped, not failed, when icoutils is not installed.
    if (!zvtest::HaveProgram("wrestool")) GTEST_SKIP() << "no wrestool (icoutils)";
    const auto r =
        Build("--icon " + Quote(dir / "icon.ico") + " --side-image " + Quote(dir / "side.bmp") +
              " --header-image " + Quote(dir / "header.bmp") +
              " --version-info 'product=Acme Caf\xc3\xa9 \xe2\x84\xa2' --version-info 'Company=Acme Ltd'"
              " --version-info version=2.3.4.5 --version-info 'description=Acme Setup'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string pkg = dir / "p.exe";
    // Each extraction's standard output is the resource; error output is dropped so no message
    // mixes into the bytes.
    const auto extract = [&](const std::string& what) {
        return zvtest::RunShell("wrestool -x " + what + " " + Quote(pkg) + " 2>/dev/null").out;
    };
    // wrestool writes the icon file back from the group and its images.
    const Bytes icon = Icon();
    const std::string icoBack = extract("--type=14 --name=103");
    // Only the front must match: the file wrestool writes back may be longer than the icon built
    // here.
    ASSERT_GE(icoBack.size(), icon.size());
    EXPECT_EQ(Bytes(icoBack.begin(), icoBack.begin() + static_cast<std::ptrdiff_t>(icon.size())), icon);
    for (const auto& [name, file] : {std::pair{"118", "side.bmp"}, std::pair{"132", "header.bmp"}}) {
        const Bytes bmp = zvtest::ReadFile(dir / file);
        const std::string back = extract(std::string("--raw --type=2 --name=") + name);
        // The raw bitmap resource is the file without its 14-byte file header, so it is compared
        // with the bytes from offset 14 on.
        EXPECT_EQ(Bytes(back.begin(), back.end()), Bytes(bmp.begin() + 14, bmp.end())) << file;
    }
    const std::string version = extract("--raw --type=16");
    for (const std::u16string& text :
         {std::u16string(u"ProductName"), std::u16string(u"Acme Caf\u00e9 \u2122"),
          std::u16string(u"Acme Ltd"), std::u16string(u"2.3.4.5"), std::u16string(u"Acme Setup"),
          std::u16string(u"ProductVersion") /* the stub's own, kept */})
        EXPECT_NE(version.find(Wide(text)), std::string::npos);
    // The fixed part's file version: 2.3 and 4.5 as two words, behind the signature 0xFEEF04BD.
    const auto fixed = version.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(fixed, std::string::npos);
    // The file version starts 8 bytes past the signature, after it and a 4-byte structure version.
    // 2.3 is (2 << 16) | 3, stored as 03 00 02 00, and 4.5 as 05 00 04 00.
    EXPECT_EQ(version.substr(fixed + 8, 8), std::string("\x03\x00\x02\x00\x05\x00\x04\x00", 8));

    // The branded package must still pass the packer's own verify.
    const auto verified = Zvpack("verify " + Quote(pkg));
    EXPECT_EQ(verified.status, 0) << verified.out;
}

TEST_F(Branding, WrongImagesAndTextsAreRefused) {
    struct Case {
        const char* what;
        Bytes file; // written as the option's file, when not empty
        std::string option;
        // The exit code expected; it is 1 for every image refused here.
        int exit;
        std::string message;
    };
    // The requirement each side-image complaint ends with, after its reason.
    const std::string side = "the wizard needs a 164x314 bitmap of 24 bits without a colour table";
    const std::string header = "the wizard needs a 180x75 bitmap of 8 bits with a full table of 256 colours";
    Bytes cut = Bitmap(164, 314, 24, 0);
    // One byte short of what its headers promise, so the last pixel row runs past the end.
    cut.resize(cut.size() - 1);
    const std::vector<Case> cases = {
        {"a side image of another size", Bitmap(160, 314, 24, 0), "--side-image", 1,
         "it is 160x314 pixels; " + side},
        {"a side image of 8 bits", Bitmap(164, 314, 8, 256), "--side-image", 1,
         "it has 8 bits per pixel; " + side},
        {"a side image with a colour table", Bitmap(164, 314, 24, 16), "--side-image", 1,
         "its colour table has 16 entries; " + side},
        {"a compressed side image", Bitmap(164, 314, 24, 0, 1), "--side-image", 1,
         "it is compressed; " + side + ", uncompressed"},
        {"a side image cut short", cut, "--side-image", 1,
         "it is cut short: its pixels run past the end of the file"},
        {"a header image of 24 bits", Bitmap(180, 75, 24, 0), "--header-image", 1,
         "it has 24 bits per pixel; " + header},
        {"a header image with 16 colours", Bitmap(180, 75, 8, 16), "--header-image", 1,
         "its colour table has 16 entries; " + header},
        {"a header image that is no bitmap", Bytes{'G', 'I', 'F', '8'}, "--header-image", 1,
         "not a Windows bitmap (BMP) file; " + header},
        {"an icon that is no icon", Bitmap(16, 16, 24, 0), "--icon", 1, "not a Windows icon (ICO) file"},
        {"an icon whose image runs past the end",
         [] {
             Bytes i = Icon();
             // Ten bytes off the end fall inside the image data, so the size the directory records
             // reaches past the file's end.
             i.resize(i.size() - 10);
             return i;
         }(),
         "--icon", 1, "image 1 runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one file name, overwritten each time; the expected message names it.
        zvtest::WriteFile(dir / "bad", c.file);
        const auto r = Build(c.option + " " + Quote(dir / "bad"));
        EXPECT_EQ(r.status, c.exit) << r.out;
        // The whole output must be that one line, prefixed with the program's name and the file's
        // path.
        EXPECT_EQ(r.out, "zvpack: " + dir / "bad" + ": " + c.message + "\n");
        // A refused image leaves no package behind.
        EXPECT_FALSE(fs::exists(dir / "p.exe"));
    }
    // The complaint for an unknown key and for a key without "=": all accepted keys, the short
    // names first.
    const std::string keys =
        "--version-info takes KEY=VALUE with KEY one of product, company, version, "
        "description, ProductName, CompanyName, FileVersion, FileDescription, ProductVersion, "
        "LegalCopyright, InternalName, OriginalFilename, Comments";
    const struct {
        const char* option;
        std::string complaint;
    } texts[] = {
        {"--version-info colour=red", keys},
        {"--version-info product", keys},
        {"--version-info version=1.2.x",
         "--version-info: FileVersion takes up to four numbers 0..65535 joined by "
         "dots (1.2.3.4)"},
        {"--version-info ProductVersion=1.2.3.4.5",
         "--version-info: ProductVersion takes up to four numbers 0..65535 joined by dots (1.2.3.4)"},
        {"--version-info version=70000",
         "--version-info: FileVersion takes up to four numbers 0..65535 joined by "
         "dots (1.2.3.4)"},
        {"--version-info \"$(printf 'company=\\377')\"", "--version-info: the value is not UTF-8 text"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.option);
        // Option texts are refused with exit 2, not the 1 used for file contents. version=70000
        // passes 65535, 1.2.3.4.5 has five numbers, and printf '\377' passes a lone byte that is
        // not UTF-8.
        const auto r = Build(t.option);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("zvpack: build: " + t.complaint + "\n"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "p.exe"));
    }
}

} // namespace
