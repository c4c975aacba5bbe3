// Guards the dialog template font rewrite: the new face, size and character set land in the font
// block of both template forms, the items behind the block move intact (an overlapping move either
// way), a template without a font block gets one, and nothing is ever written past the copy's spare
// room. Runs on the templates the built stub carries and on hand-made ones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resource_ids.h"
#include "stub_resources.h"
#include "template_font.h"

namespace {

using zv::DialogTemplateBuffer;
using zv::TemplateLayout;

constexpr std::uint32_t kSetFont = 0x40;
constexpr unsigned kRtDialog = 5;

std::vector<std::uint16_t> Utf16(const std::string& s) {
    std::vector<std::uint16_t> u(s.begin(), s.end());
    u.push_back(0);
    return u;
}

std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The face, point size and character set (extended form only, else -1) a template names.
struct FontBlock {
    std::string Face;
    int Size;
    int CharSet;
    int Weight;
    int Italic;
};

FontBlock ReadFont(const std::uint8_t* bytes, std::uint32_t size) {
    TemplateLayout layout;
    EXPECT_TRUE(zv::ReadTemplateLayout(bytes, size, &layout));
    EXPECT_TRUE(layout.Style & kSetFont);
    const std::uint8_t* block = bytes + layout.FontBlock;
    FontBlock f{"", Word(block), layout.Extended ? block[5] : -1, layout.Extended ? Word(block + 2) : -1,
                layout.Extended ? block[4] : -1};
    for (const std::uint8_t* p = block + (layout.Extended ? 6 : 2); Word(p); p += 2)
        f.Face += static_cast<char>(Word(p));
    return f;
}

// A copy of a template with exactly 64 spare bytes, allocated to its capacity so that the address
// sanitizer sees any write past it.
struct Copy {
    explicit Copy(const std::vector<std::uint8_t>& t)
        : storage(new std::uint8_t[t.size() + zv::kTemplateSpareBytes]()),
          buffer{storage.get(), static_cast<std::uint32_t>(t.size()),
                 static_cast<std::uint32_t>(t.size() + zv::kTemplateSpareBytes)} {
        std::memcpy(storage.get(), t.data(), t.size());
    }
    std::vector<std::uint8_t> Items() const {
        TemplateLayout l;
        EXPECT_TRUE(zv::ReadTemplateLayout(buffer.Bytes, buffer.Size, &l));
        return {buffer.Bytes + l.Items, buffer.Bytes + buffer.Size};
    }
    std::unique_ptr<std::uint8_t[]> storage;
    DialogTemplateBuffer buffer;
};

std::vector<std::uint8_t> ItemsOf(const std::vector<std::uint8_t>& t) {
    TemplateLayout l;
    EXPECT_TRUE(zv::ReadTemplateLayout(t.data(), static_cast<std::uint32_t>(t.size()), &l));
    return {t.begin() + l.Items, t.end()};
}

// A hand-made template: fixed header, menu and class by number or empty, a title, an optional font
// block, and `items` item bytes (a recognisable pattern) at the next multiple of 4.
std::vector<std::uint8_t> MakeTemplate(bool extended, const std::string& title, const char* face,
                                       unsigned items, std::uint16_t itemCount = 2) {
    std::vector<std::uint8_t> t;
    auto w = [&](std::uint16_t v) {
        t.push_back(static_cast<std::uint8_t>(v));
        t.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto d = [&](std::uint32_t v) {
        w(static_cast<std::uint16_t>(v));
        w(static_cast<std::uint16_t>(v >> 16));
    };
    const std::uint32_t style = 0x80000000u | 0x80u | (face ? kSetFont : 0);
    if (extended) {
        w(1), w(0xFFFF), d(0), d(0), d(style);
    } else {
        d(style), d(0);
    }
    w(itemCount), w(0), w(0), w(100), w(50);
    w(0);             // no menu
    w(0xFFFF), w(32); // class by number
    for (char c : title)
        w(static_cast<std::uint8_t>(c));
    w(0);
    if (face) {
        w(9);
        if (extended) w(400), t.push_back(1), t.push_back(0xEE); // weight, italic, character set
        for (const char* p = face; *p; ++p)
            w(static_cast<std::uint8_t>(*p));
        w(0);
    }
    while (t.size() % 4)
        t.push_back(0);
    for (unsigned i = 0; i < items; ++i)
        t.push_back(static_cast<std::uint8_t>(0x40 + i * 7));
    return t;
}

const std::string kFaces[] = {"", "A", "Segoe Script", "Abcdefghijklmnopqrstuvwxyz01234"};

TEST(TemplateFont, FacesOfEveryLengthOnHandMadeTemplates) {
    for (bool extended : {false, true})
        for (const char* oldFace : {"MS Shell Dlg", "X", "Courier New Bold Condensed Italic"})
            for (const std::string& title : {std::string(), std::string("T"), std::string("Title!")})
                for (const std::string& face : kFaces) {
                    SCOPED_TRACE(std::string(extended ? "extended" : "standard") + " old '" + oldFace +
                                 "' title '" + title + "' face '" + face + "'");
                    const auto t = MakeTemplate(extended, title, oldFace, 37);
                    Copy c(t);
                    const auto f16 = Utf16(face);
                    ASSERT_TRUE(zv::RewriteTemplateFont(&c.buffer, f16.data(),
                                                        static_cast<unsigned>(f16.size()), 0x80, 10));
                    const FontBlock f = ReadFont(c.buffer.Bytes, c.buffer.Size);
                    EXPECT_EQ(f.Face, face);
                    EXPECT_EQ(f.Size, 10);
                    EXPECT_EQ(f.CharSet, extended ? 0x80 : -1);
                    if (extended) EXPECT_EQ(f.Weight, 400); // the old block's weight stays
                    EXPECT_EQ(c.Items(), ItemsOf(t));
                }
}

TEST(TemplateFont, TemplateWithoutFontBlockGetsOne) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "standard");
        const auto t = MakeTemplate(extended, "Caption", nullptr, 29);
        Copy c(t);
        const auto face = Utf16("Tahoma");
        ASSERT_TRUE(
            zv::RewriteTemplateFont(&c.buffer, face.data(), static_cast<unsigned>(face.size()), 1, 8));
        const FontBlock f = ReadFont(c.buffer.Bytes, c.buffer.Size);
        EXPECT_EQ(f.Face, "Tahoma");
        EXPECT_EQ(f.Size, 8);
        if (extended) {
            EXPECT_EQ(f.Weight, 0);
            EXPECT_EQ(f.Italic, 0);
        }
        EXPECT_EQ(c.Items(), ItemsOf(t));
    }
}

TEST(TemplateFont, ItemsMoveBothWaysAcrossTheirOwnBytes) {
    // More item bytes than the distance moved: the move overlaps itself, growing and shrinking.
    struct Case {
        const char* oldFace;
        const char* newFace;
    } cases[] = {{"A", "Abcdefghijklmnopqrstuvwxyz01234"},
                 {"Abcdefghijklmnopqrstuvwxyz01234", "A"},
                 {"MS Shell Dlg", "MS Shell Dlg"},
                 {"MS Shell Dlg", "Arial"}};
    for (const Case& k : cases)
        for (bool extended : {false, true}) {
            SCOPED_TRACE(std::string(k.oldFace) + " -> " + k.newFace);
            const auto t = MakeTemplate(extended, "", k.oldFace, 301);
            Copy c(t);
            const auto face = Utf16(k.newFace);
            ASSERT_TRUE(
                zv::RewriteTemplateFont(&c.buffer, face.data(), static_cast<unsigned>(face.size()), 1, 8));
            EXPECT_EQ(ReadFont(c.buffer.Bytes, c.buffer.Size).Face, k.newFace);
            EXPECT_EQ(c.Items(), ItemsOf(t));
        }
}

TEST(TemplateFont, NeverWritesPastTheSpareBytes) {
    // An empty old face and the longest new face grow the template by up to 65 bytes; the rewrite
    // is refused then and the copy stays as it was. The copy is allocated to its capacity, so the
    // sanitizer would report a write past it.
    for (bool extended : {false, true})
        for (const std::string& title : {std::string(), std::string("T"), std::string("Ti")}) {
            const auto t = MakeTemplate(extended, title, "", 40);
            Copy c(t);
            const auto face = Utf16(kFaces[3]);
            const bool changed =
                zv::RewriteTemplateFont(&c.buffer, face.data(), static_cast<unsigned>(face.size()), 1, 8);
            if (changed) {
                EXPECT_LE(c.buffer.Size, c.buffer.Capacity);
                EXPECT_EQ(c.Items(), ItemsOf(t));
            } else {
                EXPECT_EQ(std::vector<std::uint8_t>(c.buffer.Bytes, c.buffer.Bytes + t.size()), t);
            }
        }
}

TEST(TemplateFont, DamagedOrEmptyTemplatesAreLeftAlone) {
    const auto face = Utf16("Arial");
    auto good = MakeTemplate(true, "Title", "MS Shell Dlg", 20);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"shorter than the standard header", std::vector<std::uint8_t>(good.begin(), good.begin() + 17)},
        {"extended header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 25)},
        {"title without its zero word", std::vector<std::uint8_t>(good.begin(), good.begin() + 36)},
        {"face without its zero word", std::vector<std::uint8_t>(good.begin(), good.begin() + 70)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Copy c(k.bytes);
        EXPECT_FALSE(
            zv::RewriteTemplateFont(&c.buffer, face.data(), static_cast<unsigned>(face.size()), 1, 8));
        EXPECT_EQ(std::vector<std::uint8_t>(c.buffer.Bytes, c.buffer.Bytes + k.bytes.size()), k.bytes);
    }
    DialogTemplateBuffer empty{nullptr, 0, 0};
    EXPECT_FALSE(zv::RewriteTemplateFont(&empty, face.data(), static_cast<unsigned>(face.size()), 1, 8));
    std::uint8_t zeros[64] = {};
    DialogTemplateBuffer missing{zeros, 0, sizeof zeros}; // a missing resource: size 0
    EXPECT_FALSE(zv::RewriteTemplateFont(&missing, face.data(), static_cast<unsigned>(face.size()), 1, 8));
}

#ifdef ZV_STUB_PATH
// The templates of the built stub: their form, style and font, and the rewrite on each.
TEST(TemplateFont, StubTemplates) {
    const auto image = stub_resources::ReadFile(ZV_STUB_PATH);
    ASSERT_FALSE(image.empty());
    struct Case {
        std::string name;
        bool extended;
        std::uint32_t style;
        unsigned items;
    } cases[] = {
        {std::to_string(IDD_WIZ97SHEET), true, 0x80C800C8u, 8},
        {std::to_string(IDD_WELCOME), true, 0x800000C8u, 2},
        {std::to_string(IDD_LICENCE), true, 0x800000C8u, 3},
        {std::to_string(IDD_FOLDER), true, 0x800000C8u, 4},
        {std::to_string(IDD_PASSWORD), true, 0x800000C8u, 3},
        {std::to_string(IDD_OVERWRITE), true, 0x80C000C8u, 8},
        {std::to_string(IDD_PROGRESS), true, 0x800000C8u, 3},
        {std::to_string(IDD_FINISH), false, 0x800000C8u, 3},
        {std::to_string(IDD_FOLDER_CHOICE), false, 0x800000C8u, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto t = stub_resources::Find(image, kRtDialog, k.name);
        ASSERT_FALSE(t.empty());
        TemplateLayout layout;
        ASSERT_TRUE(zv::ReadTemplateLayout(t.data(), static_cast<std::uint32_t>(t.size()), &layout));
        EXPECT_EQ(layout.Extended, k.extended);
        EXPECT_EQ(layout.Style, k.style);
        EXPECT_EQ(layout.ItemCount, k.items);
        const FontBlock old = ReadFont(t.data(), static_cast<std::uint32_t>(t.size()));
        EXPECT_EQ(old.Face, "MS Shell Dlg");
        EXPECT_EQ(old.Size, 8);
        for (const std::string& face : kFaces) {
            Copy c(t);
            const auto f16 = Utf16(face);
            ASSERT_TRUE(
                zv::RewriteTemplateFont(&c.buffer, f16.data(), static_cast<unsigned>(f16.size()), 128, 12));
            const FontBlock f = ReadFont(c.buffer.Bytes, c.buffer.Size);
            EXPECT_EQ(f.Face, face);
            EXPECT_EQ(f.Size, 12);
            EXPECT_EQ(f.CharSet, k.extended ? 128 : -1);
            EXPECT_EQ(c.Items(), ItemsOf(t));
        }
    }
}
#endif

} // namespace
