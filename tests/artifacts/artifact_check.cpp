// Checks the resources built into both shipped executables: the manifest, the version information
// and the icons, read the way Windows reads them.
// Usage: artifact_check WIN64_EXE WIN32_EXE (a Linux path is taken through Wine's Z: drive).
#include <windows.h>
#include <shellapi.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the same five tests against each row of a two-row table, one row for the 64-bit and one for
// the 32-bit executable. A row's position picks a path from the command line; the fixture maps
// that file as data and hands out copies of its resources. Small parsers then turn the bytes into
// something to compare: a text search for the manifest, a block walk for the version strings,
// packed structs for the icons. Two tests also open the file by path themselves, to reach its
// headers and version information. The size assertions come first in the icon tests, because the
// later reads and comparisons rely on them.
struct Build {
    const char* name;
    // Counts from 0 and skips arguments that begin with "--", so test flags may stand anywhere
    // among the paths.
    size_t argument;  // position among the command line's paths
    WORD machine;
};

const Build kBuilds[] = {
    {"win64", 0, IMAGE_FILE_MACHINE_AMD64},
    {"win32", 1, IMAGE_FILE_MACHINE_I386},
};

// googletest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Build& build, std::ostream* os) {
    *os << build.name;
}

// gtest_main keeps argv to itself, so the paths come from the process's command line.
std::wstring ExePath(size_t index) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> paths;
    for (int i = 1; i < argc; ++i)
        if (std::wcsncmp(argv[i], L"--", 2) != 0) paths.emplace_back(argv[i]);
    // The argument strings share one allocation with the array, so the paths must be copied before
    // this line.
    LocalFree(argv);
    if (index >= paths.size()) return {};
    std::wstring path = paths[index];
    if (!path.empty() && path[0] == L'/') {
        path.insert(0, L"Z:");
        for (auto& c : path)
            if (c == L'/') c = L'\\';
    }
    return path;
}

// Cuts each character to a char, which keeps ASCII only. That is enough for failure messages and
// for comparing an ASCII key.
std::string Narrow(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

// -- The manifest, searched as text: it is small and written by us.

struct Element {
    std::string open;  // the start tag, attributes included
    std::string text;  // what lies between the start and the end tag
};

// Lists the elements in document order. The search goes on one character after each match, so an
// element nested in another of the same name is listed too, while the outer one's text ends at the
// first end tag.
std::vector<Element> Elements(const std::string& xml, const std::string& name) {
    std::vector<Element> found;
    for (size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
        char next = at + 1 + name.size() < xml.size() ? xml[at + 1 + name.size()] : '\0';
        if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '>' && next != '/')
            continue;  // a longer name, as dpiAwareness is to dpiAware
        size_t close = xml.find('>', at);
        if (close == std::string::npos) break;
        Element e{xml.substr(at, close + 1 - at), {}};
        // An element closed by "/>" has no end tag of its own. Looking for one could run on to a
        // later element's end tag and take in what lies between.
        if (e.open.size() < 2 || e.open[e.open.size() - 2] != '/') {
            size_t end = xml.find("</" + name + ">", close);
            if (end != std::string::npos) e.text = xml.substr(close + 1, end - close - 1);
        }
        found.push_back(e);
    }
    return found;
}

// Gives the value between double quotes, or nothing when the attribute is absent or its quote
// never closes. Nothing compares unequal to any string, so the tests need no separate check for
// presence.
std::optional<std::string> Attribute(const std::string& open, const std::string& name) {
    for (size_t at = open.find(name + "=\""); at != std::string::npos; at = open.find(name + "=\"", at + 1)) {
        // The name must follow white space, or a search for one attribute would match the tail of
        // a longer one, as type would in subtype="x".
        if (at == 0 || !std::isspace(static_cast<unsigned char>(open[at - 1]))) continue;
        size_t from = at + name.size() + 2;
        size_t to = open.find('"', from);
        if (to == std::string::npos) return std::nullopt;
        return open.substr(from, to - from);
    }
    return std::nullopt;
}

// The one element of that name, or a failure.
::testing::AssertionResult Single(const std::string& xml, const std::string& name, Element& out) {
    // The elements are copies, and out is written after the last read of xml. A caller may
    // therefore pass the text of an element as xml and the same element as out.
    auto all = Elements(xml, name);
    if (all.size() != 1)
        return ::testing::AssertionFailure() << all.size() << " <" << name << "> elements, expected 1";
    out = all[0];
    return ::testing::AssertionSuccess();
}

// -- Version information, walked block by block to see every key that is there.

struct VersionBlock {
    // Both pointers lead into the caller's buffer, which must outlive the block.
    const BYTE* start = nullptr;
    WORD length = 0;
    std::wstring key;
    const BYTE* children = nullptr;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t Align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

// A block is three WORDs (length, value length, type), a zero-terminated key, the value, then the
// children, with the value and the children each starting on a multiple of 4. For the root, the 15
// characters of VS_VERSION_INFO end at 36, the terminator at 38, the 52-byte value starts at 40
// and the children at 92.
std::optional<VersionBlock> ReadBlock(const BYTE* p, const BYTE* end) {
    if (end - p < 6) return std::nullopt;
    WORD length, valueLength, type;
    std::memcpy(&length, p, 2);
    std::memcpy(&valueLength, p + 2, 2);
    std::memcpy(&type, p + 4, 2);
    // The lower bound also keeps Children moving: a length of 0 would leave it on the same block
    // for good. The upper bound keeps a child inside its parent.
    if (length < 6 || length > end - p) return std::nullopt;
    VersionBlock b{p, length, {}, nullptr};
    size_t at = 6;
    // The terminator is not added to the key, and the scan stops at the block's end if there is
    // none. Copying each character avoids a read through a cast pointer.
    for (WCHAR c; at + 2 <= length && (std::memcpy(&c, p + at, 2), c != 0); at += 2) b.key += c;
    at = Align4(at + 2);
    at = Align4(at + (type == 1 ? valueLength * 2u : valueLength));
    // A block that ends with its value gets children at its own end, which Children reads as an
    // empty list.
    b.children = p + (at < length ? at : length);
    return b;
}

// Stops at the first block that cannot be read and returns those before it, so damage shows up as
// missing keys in the comparisons.
std::vector<VersionBlock> Children(const VersionBlock& parent) {
    std::vector<VersionBlock> out;
    const BYTE* end = parent.start + parent.length;
    for (const BYTE* p = parent.children; p < end;) {
        auto child = ReadBlock(p, end);
        if (!child) break;
        out.push_back(*child);
        // The length leaves out the padding before the next sibling, so it is rounded up here.
        p += Align4(child->length);
    }
    return out;
}

// A set hides duplicates; callers that care about them compare the number of blocks as well.
std::set<std::wstring> Keys(const std::vector<VersionBlock>& blocks) {
    std::set<std::wstring> keys;
    for (auto& b : blocks) keys.insert(b.key);
    return keys;
}

// -- Icons: the resource layout of an icon group, and the file layout of an .ico.

#pragma pack(push, 2)
struct IconDir {
    // The same six bytes open both the icon group resource and the .ico file. Only the entries
    // that follow differ.
    WORD reserved, type, count;
};
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    // Number of the RT_ICON resource that holds the image. A file has the image's offset in this
    // place.
    WORD id;
};
struct FileIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
};
#pragma pack(pop)
// With default packing GroupIconEntry would be padded to 16 bytes and no longer match the 14 in
// the resource.
static_assert(sizeof(GroupIconEntry) == 14 && sizeof(FileIconEntry) == 16);

// Header, 24-bit picture and 1-bit mask: 40 + 3072 + 128 = 3240 bytes. Rows of 96 and 4 bytes are
// already multiples of 4, so there is no row padding to add.
constexpr DWORD kImageBytes = 40 + 32 * 32 * 3 + 32 * 4;
// Directory, one entry and the image: 6 + 16 + 3240 = 3262 bytes.
constexpr DWORD kIcoBytes = 6 + 16 + kImageBytes;

// Copies the bytes, since offset need not be aligned for T. When offset plus the size of T exceeds
// the data, the result is all zero and the caller's comparison fails on it.
template <typename T>
T At(const std::vector<BYTE>& data, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

class Executable : public ::testing::TestWithParam<Build> {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use path_ and
    // module_ unchecked.
    void SetUp() override {
        path_ = ExePath(GetParam().argument);
        ASSERT_FALSE(path_.empty()) << "no path of the " << GetParam().name << " executable on the command line";
        ASSERT_NE(GetFileAttributesW(path_.c_str()), INVALID_FILE_ATTRIBUTES)
            << Narrow(path_) << " is missing (error " << GetLastError() << ")";
        // Mapped as data, the file runs no code and needs none of its imports, so one test process
        // can read both the 64-bit and the 32-bit build.
        module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << Narrow(path_) << " does not load as a resource file (error "
                                    << GetLastError() << ")";
    }
    void TearDown() override {
        // Runs after a failed SetUp too, when module_ may still be null.
        if (module_) FreeLibrary(module_);
    }

    // A copy of the resource; empty when there is none.
    std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) const {
        // FindResourceW takes the name before the type, the reverse of this method's order.
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
        if (!bytes) return {};
        return std::vector<BYTE>(bytes, bytes + SizeofResource(module_, found));
    }

    std::wstring path_;
    HMODULE module_ = nullptr;
};

// Guards the table: each row must read the build it is named after, not the same file twice.
TEST_P(Executable, IsTheBuildOfItsRow) {
    // Reads the file itself, as the machine field lies in the headers and not in a resource.
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<BYTE> head(4096);
    DWORD got = 0;
    BOOL read = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(read);
    head.resize(got);
    ASSERT_EQ(At<WORD>(head, 0), IMAGE_DOS_SIGNATURE);
    // The DOS header holds the offset of the "PE" signature; the machine field comes right after
    // those four bytes.
    LONG pe = At<LONG>(head, offsetof(IMAGE_DOS_HEADER, e_lfanew));
    ASSERT_EQ(At<DWORD>(head, pe), IMAGE_NT_SIGNATURE);
    EXPECT_EQ(At<WORD>(head, pe + 4), GetParam().machine) << "machine of " << Narrow(path_);
}

TEST_P(Executable, ManifestAsksForThemesDpiAwarenessAndNoElevation) {
    auto data = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(data.empty()) << "no RT_MANIFEST resource 1";
    const std::string xml(data.begin(), data.end());
    Element e;

    ASSERT_TRUE(Single(xml, "dpiAware", e));
    EXPECT_EQ(e.text, "true/pm");
    EXPECT_EQ(Attribute(e.open, "xmlns"), "http://schemas.microsoft.com/SMI/2005/WindowsSettings");
    ASSERT_TRUE(Single(xml, "dpiAwareness", e));
    EXPECT_EQ(e.text, "PerMonitorV2");
    EXPECT_EQ(Attribute(e.open, "xmlns"), "http://schemas.microsoft.com/SMI/2016/WindowsSettings");

    ASSERT_TRUE(Single(xml, "dependentAssembly", e));
    // Searched inside the dependency only, so that an identity the manifest gives for the program
    // itself is not counted.
    auto identities = Elements(e.text, "assemblyIdentity");
    ASSERT_EQ(identities.size(), 1u) << "identities in <dependentAssembly>";
    const std::string& cc = identities[0].open;
    EXPECT_EQ(Attribute(cc, "name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(Attribute(cc, "type"), "win32");
    EXPECT_EQ(Attribute(cc, "version"), "6.0.0.0");
    EXPECT_EQ(Attribute(cc, "processorArchitecture"), "*");
    EXPECT_EQ(Attribute(cc, "language"), "*");
    EXPECT_EQ(Attribute(cc, "publicKeyToken"), "6595b64144ccf1df");

    ASSERT_TRUE(Single(xml, "trustInfo", e));
    EXPECT_EQ(Attribute(e.open, "xmlns"), "urn:schemas-microsoft-com:asm.v3");
    // Looks inside trustInfo and then overwrites e with the inner element; the checks on trustInfo
    // must come before this.
    ASSERT_TRUE(Single(e.text, "requestedExecutionLevel", e));
    EXPECT_EQ(Attribute(e.open, "level"), "asInvoker");
    EXPECT_EQ(Attribute(e.open, "uiAccess"), "false");

    std::set<std::string> systems;
    // An entry without an Id adds a text that is not in the expected set, so it fails the
    // comparison instead of vanishing. Order does not matter.
    for (auto& os : Elements(xml, "supportedOS")) systems.insert(Attribute(os.open, "Id").value_or("(no Id)"));
    const std::set<std::string> expected = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    EXPECT_EQ(systems, expected);

    // A manifest the loader cannot parse stops the program before its first line runs.
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    // Without this flag lpResourceName is ignored.
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = path_.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE actctx = CreateActCtxW(&ctx);
    EXPECT_TRUE(actctx != INVALID_HANDLE_VALUE)
        << "no activation context from the manifest (error " << GetLastError() << ")";
    // Failure is INVALID_HANDLE_VALUE, not null, and such a value must not be released.
    if (actctx != INVALID_HANDLE_VALUE) ReleaseActCtx(actctx);
}

TEST_P(Executable, VersionInformationNamesZedtap1000) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information (error " << GetLastError() << ")";
    // The pointers that VerQueryValueW returns below lead into this buffer. They are not freed,
    // and the buffer must not be resized while they are in use.
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the first number and the low word the second: 0x00010000 is 1.0. With the
    // zero LS half, this makes 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    // Here the length is in bytes: two WORDs, the language and then the code page.
    ASSERT_EQ(length, 4u) << "one language and code page pair";
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    struct Value {
        const wchar_t* key;
        const wchar_t* text;
    };
    const Value values[] = {
        {L"FileDescription", L"Zedtap"},
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductName", L"Zedtap"},
        {L"ProductVersion", L"1.0.0.0"},
    };
    std::set<std::wstring> expectedKeys;
    for (auto& v : values) {
        expectedKeys.insert(v.key);
        // The table's name is the translation pair in hexadecimal: language 0409, then code page
        // 1252, which is 04E4.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + v.key;
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
            << Narrow(query);
        EXPECT_EQ(std::wstring(text), v.text) << Narrow(query);
    }

    // Nothing more than that: one string table with exactly these four strings.
    auto root = ReadBlock(info.data(), info.data() + info.size());
    ASSERT_TRUE(root);
    EXPECT_EQ(Narrow(root->key), "VS_VERSION_INFO");
    auto sections = Children(*root);
    EXPECT_EQ(Keys(sections), (std::set<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
    for (auto& section : sections) {
        if (section.key != L"StringFileInfo") continue;
        auto tables = Children(section);
        ASSERT_EQ(Keys(tables), std::set<std::wstring>{L"040904E4"});
        // The set of keys would look the same with two tables of one name; the count tells them
        // apart. The strings below are checked in the same way.
        ASSERT_EQ(tables.size(), 1u);
        auto strings = Children(tables[0]);
        EXPECT_EQ(strings.size(), expectedKeys.size());
        EXPECT_EQ(Keys(strings), expectedKeys);
    }
}

TEST_P(Executable, MainIconIsOne32x32TrueColourImage) {
    auto group = Resource(RT_GROUP_ICON, L"MAINICON");
    // An exact size leaves room for one entry only, and makes the reads below fall inside the
    // data.
    ASSERT_EQ(group.size(), sizeof(IconDir) + sizeof(GroupIconEntry)) << "RT_GROUP_ICON MAINICON of one entry";
    auto dir = At<IconDir>(group, 0);
    EXPECT_EQ(dir.type, 1);
    ASSERT_EQ(dir.count, 1);
    auto entry = At<GroupIconEntry>(group, sizeof(IconDir));
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    // The field is 0 for an image without a palette.
    EXPECT_EQ(entry.colours, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bitCount, 24);
    EXPECT_EQ(entry.bytes, kImageBytes);

    auto image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), kImageBytes) << "RT_ICON " << entry.id;
    auto header = At<BITMAPINFOHEADER>(image, 0);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64) << "picture and mask";
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));

    // A drawing on a transparent ground: the mask has both kinds of pixel.
    const size_t maskAt = 40 + 32 * 32 * 3;
    size_t transparent = 0;
    for (size_t i = maskAt; i < image.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) transparent += (image[i] >> bit) & 1;
    EXPECT_GT(transparent, 0u);
    EXPECT_LT(transparent, 32u * 32u);

    // TRUE asks for an icon and not a cursor, and 0x00030000 is the format version the function
    // requires.
    HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, 32, 32,
                                          LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << "Windows does not accept the image (error " << GetLastError() << ")";
    ICONINFO parts{};
    // GetIconInfo makes new bitmaps that belong to the caller. They are deleted below, apart from
    // the icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP bm{};
    EXPECT_TRUE(GetObjectW(parts.hbmColor, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 32);
    if (parts.hbmColor) DeleteObject(parts.hbmColor);
    if (parts.hbmMask) DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
}

TEST_P(Executable, WindowIconDataIsTheMainIconAsAFile) {
    auto file = Resource(RT_RCDATA, L"WINDOWICON");
    ASSERT_EQ(file.size(), kIcoBytes) << "RCDATA WINDOWICON";
    auto dir = At<IconDir>(file, 0);
    EXPECT_EQ(dir.reserved, 0);
    EXPECT_EQ(dir.type, 1);
    ASSERT_EQ(dir.count, 1);
    auto entry = At<FileIconEntry>(file, sizeof(IconDir));
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    EXPECT_EQ(entry.bitCount, 24);
    ASSERT_EQ(entry.bytes, kImageBytes);
    // The image starts at 22, right after the one entry, and 22 + 3240 is the whole file. The
    // comparison below depends on this to stay inside it.
    ASSERT_EQ(entry.offset, sizeof(IconDir) + sizeof(FileIconEntry));

    auto group = Resource(RT_GROUP_ICON, L"MAINICON");
    ASSERT_EQ(group.size(), sizeof(IconDir) + sizeof(GroupIconEntry));
    // Goes through the group's id, so that the comparison is with the image the program's icon
    // really uses.
    auto image = Resource(RT_ICON, MAKEINTRESOURCEW(At<GroupIconEntry>(group, sizeof(IconDir)).id));
    ASSERT_EQ(image.size(), kImageBytes);
    // This form of std::equal takes its length from image alone; the assertions above guarantee as
    // many bytes in file.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + entry.offset))
        << "the window's icon differs from the program's icon";
}

// Runs each test once per row. The row's name replaces the default index in the test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, Executable, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
